/*
 * Collects attributes as finished text and writes them as one element line. Both Attribute
 * overloads format their number and pass it to AddAttribute, which returns the writer so calls can
 * be chained. Nothing reaches the stream before Write.
 */
#include <rayfold/gctp/ElementWriter.h>

#include <rayfold/gctp/Format.h>

namespace tarvix::GCTP {

ElementWriter::ElementWriter(const char* name)
    : name_(name == nullptr ? "DefaultElementName" : name) {}

ElementWriter& ElementWriter::Attribute(const char* key, double value) {
    return AddAttribute(key, FormatText("%f", value));
}

ElementWriter& ElementWriter::Attribute(const char* key, int value) {
    return AddAttribute(key, FormatText("%d", value));
}

ElementWriter& ElementWriter::AddAttribute(const char* key, const std::string& value) {
    attributes_.push_back(std::string(key) + "=\"" + value + "\"");
    return *this;
}

void ElementWriter::Write(std::ostream& stream) const {
    for (int level = 0; level < IndentLevel(); ++level) {
        stream << '\t';
    }
    stream << '<' << name_;
    for (const std::string& attribute : attributes_) {
        stream << ' ' << attribute;
    }
    // Attributes get a blank before the slash, as in <A k="1" />; without any the result is <A/>.
    if (!attributes_.empty()) {
        stream << ' ';
    }
    stream << "/>" << std::endl;
}

}  // namespace tarvix::GCTP
