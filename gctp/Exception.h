#pragma once

#include <exception>
#include <ostream>
#include <string>
#include <vector>

namespace tarvix::GCTP {

// Root of the projection errors; a std::exception, so that a caller may catch it as one.
class ExceptionBase : public std::exception {
  public:
    virtual ~ExceptionBase() = default;
    virtual void Publish(std::ostream& stream, const char* element_name = nullptr) const = 0;
    virtual void Print(std::ostream& stream, const char* prefix = nullptr) const = 0;

  protected:
    ExceptionBase() = default;
    ExceptionBase(const ExceptionBase&) = default;
    ExceptionBase& operator=(const ExceptionBase&) = default;
};

// A projection error: an ordered list of messages, the first naming where it was raised.
// Thrown by value by the projections: InvalidParameter, BoundsError or ConvergenceError.

class Exception : public ExceptionBase {
  public:
    // Starts the list with the location message of (module, line, function).
    Exception(const char* module, int line, const char* function);

    void Publish(std::ostream& stream, const char* element_name = nullptr) const override;
    void Print(std::ostream& stream, const char* prefix = nullptr) const override;
    virtual const char* ClassName() const = 0;

    // Appends text (a null text is ignored); line 0 stores it as it is, otherwise the line and
    // the function (when given) are appended to it.
    void AddMessage(const char* text, int line, const char* function);
    int MessageCount() const { return static_cast<int>(messages_.size()); }
    const std::vector<std::string>& Messages() const { return messages_; }

    // The numbered message lines as Print lays them out ("( 1) location", "( 2) error text"),
    // without Print's indentation, one line feed between lines and none after the last.
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    static void PrintMessage(std::ostream& stream, const std::string& indent, int number,
                             const std::string& message);

    std::vector<std::string> messages_;
    std::string what_;
};

// An argument outside the projection's domain.
class InvalidParameter : public Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const override { return "tarvix::GCTP::InvalidParameter"; }
};

// A point that projects to infinity.
class BoundsError : public Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const override { return "tarvix::GCTP::BoundsError"; }
};

// An iteration that did not converge.
class ConvergenceError : public Exception {
  public:
    using Exception::Exception;
    const char* ClassName() const override { return "tarvix::GCTP::ConvergenceError"; }
};

// Builds the error the way every projection raises one: location message, then the text.
template <class Error>
[[noreturn]] void Raise(const char* module, int line, const char* function,
                        const std::string& text) {
    Error error(module, line, function);
    error.AddMessage(text.c_str(), 0, nullptr);
    throw error;
}

}  // namespace tarvix::GCTP
