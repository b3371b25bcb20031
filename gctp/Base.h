#pragma once

#include <ostream>

namespace tarvix::GCTP {

// Root of the projection classes: everything can describe itself.
class Base {
  public:
    virtual ~Base() = default;
    // One element line; element_name null means the class's default name.
    virtual void Publish(std::ostream& stream, const char* element_name = nullptr) const = 0;
    // Descriptive print-out, every line starting with prefix (null: none).
    virtual void Print(std::ostream& stream, const char* prefix = nullptr) const = 0;

  protected:
    Base() = default;
    Base(const Base&) = default;
    Base& operator=(const Base&) = default;
};

}  // namespace tarvix::GCTP
