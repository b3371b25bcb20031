#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tarvix::GCTP {

// Writes one self-closing element line: <name key="value" ... />.
class ElementWriter {
  public:
    // A null name gives "DefaultElementName".
    explicit ElementWriter(const char* name);

    // Floating values use "%f", integers "%d".
    ElementWriter& Attribute(const char* key, double value);
    ElementWriter& Attribute(const char* key, int value);
    void Write(std::ostream& stream) const;

    // Shared nesting level of element lines, one tab each; nothing here nests elements.
    static int IndentLevel() { return 0; }

  private:
    ElementWriter& AddAttribute(const char* key, const std::string& value);

    std::string name_;
    std::vector<std::string> attributes_;
};

}  // namespace tarvix::GCTP
