/*
 * Collects the messages of a projection error and lays them out as numbered lines. AddMessage
 * keeps two forms in step: the list that Print walks and the flat text that what() returns. Both
 * are rendered by PrintMessage, so their numbering and continuation lines agree.
 */
#include <rayfold/gctp/Exception.h>

#include <sstream>

#include <rayfold/gctp/AddressText.h>
#include <rayfold/gctp/Format.h>

namespace tarvix::GCTP {

Exception::Exception(const char* module, int line, const char* function) {
    AddMessage(module, line, function);
}

void Exception::Publish(std::ostream& stream, const char*) const {
    stream << "tarvix::GCTP::Exception::Publish( ) - not yet implemented." << std::endl;
}

void Exception::AddMessage(const char* text, int line, const char* function) {
    if (text == nullptr) {
        return;
    }
    // Raise passes 0 for the error text, so that text is stored without a location.
    if (line == 0) {
        messages_.emplace_back(text);
    } else if (function != nullptr) {
        messages_.push_back(FormatText("%s, line %d, function %s", text, line, function));
    } else {
        messages_.push_back(FormatText("%s, line %d.", text, line));
    }
    std::ostringstream lines;
    if (!what_.empty()) {
        // The stored text lost its last line feed, so one goes back in before the next message.
        lines << what_ << '\n';
    }
    // The message is already in the list here, so MessageCount() is its own number, starting at 1.
    PrintMessage(lines, std::string(), MessageCount(), messages_.back());
    what_ = lines.str();
    if (!what_.empty() && what_.back() == '\n') {
        what_.pop_back();
    }
}

void Exception::Print(std::ostream& stream, const char* prefix) const {
    const std::string p = PrefixText(prefix);
    stream << p << "tarvix::GCTP::Execption - (0x";
    WriteAddress(stream, this);
    stream << "):  " << std::endl;
    stream << p << "\tName:         " << ClassName() << std::endl;
    stream << p << "\tMessageCount: " << MessageCount() << std::endl;
    if (messages_.empty()) {
        return;
    }
    stream << p << "\tMessages:" << std::endl;
    const std::string q = p + "\t";
    for (size_t i = 0; i < messages_.size(); ++i) {
        PrintMessage(stream, q, static_cast<int>(i + 1), messages_[i]);
    }
    stream << std::endl;
}

void Exception::PrintMessage(std::ostream& stream, const std::string& indent, int number,
                             const std::string& message) {
    // Both "( 9) " and "(10) " are five characters wide, matching the five blanks put before
    // continuation lines.
    stream << indent << (number <= 9 ? "( " : "(") << number << ") ";
    // Continuation lines line up under the first one.
    for (size_t i = 0; i < message.size(); ++i) {
        // A line feed that ends the message is copied as it is, and the check after the loop then
        // adds no second one.
        if (message[i] == '\n' && i + 1 < message.size()) {
            stream << std::endl << indent << "     ";
        } else {
            stream << message[i];
        }
    }
    if (message.empty() || message.back() != '\n') {
        stream << std::endl;
    }
}

}  // namespace tarvix::GCTP
