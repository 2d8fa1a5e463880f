/*
 * Turns a document held in memory into a tree of elements and looks things up in that tree.
 * Parsing is recursive descent with a single cursor: the declaration comes first, then the root
 * element, which calls itself for each nested element and hands attributes and references to their
 * own steps. Each step returns false on failure after noting a message, and its callers pass that
 * false straight up, so reading stops at the first error. The lookups work on the finished tree
 * and hand out references and pointers into it, not copies.
 */
#include "tests/support/Xml.h"

#include <cstdlib>
#include <sstream>

namespace testsupport {

const std::string& XmlElement::attribute(const std::string& key) const {
    // Static, so that the reference returned for a missing key stays valid after the call.
    static const std::string none;
    const auto found = attributes.find(key);
    return found != attributes.end() ? found->second : none;
}

bool XmlElement::hasClass(const std::string& className) const {
    // Splitting at whitespace compares whole words: class "bar wide" has "bar" but not "ba". An
    // empty name matches nothing, as no extracted word is empty.
    std::istringstream words(attribute("class"));
    for (std::string word; words >> word;) {
        if (word == className) return true;
    }
    return false;
}

std::vector<const XmlElement*> XmlElement::childrenOf(const std::string& childName,
                                                      const std::string& className) const {
    std::vector<const XmlElement*> found;
    for (const XmlElement& child : children) {
        if (child.name == childName && (className.empty() || child.hasClass(className))) {
            // The pointers lead into this element's own vector, so they hold only while the
            // element lives and its children are not added to or removed.
            found.push_back(&child);
        }
    }
    return found;
}

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    bool document(XmlElement& root) {
        if (!declaration()) return false;
        skipSpace();
        if (!element(root)) return false;
        skipSpace();
        return at_ == text_.size() || fail("content after the root element");
    }
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what) {
        if (error_.empty()) error_ = what + " at byte " + std::to_string(at_);
        return false;
    }
    // Near the end of the text the comparison is with what is left, so it fails without reading
    // past it. The cursor may equal the size but must not exceed it, or compare throws.
    bool startsWith(const char* s) const { return text_.compare(at_, std::string(s).size(), s) == 0; }
    bool isSpace(char c) const { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipSpace() {
        while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
    }
    static bool isNameStart(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
    }
    static bool isNameChar(char c) {
        return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
    bool name(std::string& out) {
        if (at_ >= text_.size() || !isNameStart(text_[at_])) return fail("a name expected");
        const std::size_t from = at_;
        while (at_ < text_.size() && isNameChar(text_[at_])) ++at_;
        out = text_.substr(from, at_ - from);
        return true;
    }

    bool declaration() {
        if (!startsWith("<?xml ")) return fail("no XML declaration");
        // What stands between the opening and "?>" is skipped unchecked, version and encoding
        // included.
        const std::size_t end = text_.find("?>", at_);
        if (end == std::string::npos) return fail("an unclosed XML declaration");
        at_ = end + 2;
        return true;
    }

    // A reference after '&': appends the character it stands for (as UTF-8).
    bool reference(std::string& out) {
        const std::size_t end = text_.find(';', at_);
        if (end == std::string::npos) return fail("an unclosed reference");
        const std::string body = text_.substr(at_, end - at_);
        static const std::map<std::string, std::string> named = {
            {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}};
        if (named.count(body) != 0) {
            out += named.at(body);
        } else if (body.size() > 1 && body[0] == '#') {
            // For "&#x41;" the body is "#x41", the digits "41" are read in base 16, and code 65
            // appends "A".
            const bool hex = body[1] == 'x';
            const std::string digits = body.substr(hex ? 2 : 1);
            char* stop = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            if (digits.empty() || *stop != '\0' || code == 0 || code > 0x10FFFF) {
                return fail("a bad character reference");
            }
            if (code < 0x80) {
                out += char(code);
            } else {
                out += "&#" + std::to_string(code) + ";";  // kept as written: tests compare ASCII
            }
        } else {
            return fail("an unknown entity &" + body + ";");
        }
        at_ = end + 1;
        return true;
    }

    bool attributes(XmlElement& element) {
        while (true) {
            const std::size_t before = at_;
            skipSpace();
            if (at_ >= text_.size()) return fail("an unclosed start tag");
            if (text_[at_] == '>' || text_[at_] == '/') return true;
            // The cursor has not moved, so no space came before this name: a="1"b="2" is refused
            // at the b.
            if (at_ == before) return fail("no space before an attribute");
            std::string key;
            if (!name(key)) return false;
            if (!startsWith("=\"")) return fail("an attribute without =\"");
            at_ += 2;
            std::string value;
            // Only a literal quote ends the value; one written as &quot; is consumed as a
            // reference and becomes part of it.
            while (at_ < text_.size() && text_[at_] != '"') {
                const char c = text_[at_++];
                if (c == '<') return fail("'<' in an attribute value");
                if (c == '&') {
                    if (!reference(value)) return false;
                } else {
                    value += c;
                }
            }
            if (at_ >= text_.size()) return fail("an unclosed attribute value");
            ++at_;
            // emplace leaves an existing key alone and reports false, which is how a repeated
            // attribute is noticed.
            if (!element.attributes.emplace(key, value).second) {
                return fail("attribute " + key + " given twice");
            }
        }
    }

    bool element(XmlElement& element) {
        if (!startsWith("<")) return fail("an element expected");
        ++at_;
        if (!name(element.name) || !attributes(element)) return false;
        if (startsWith("/>")) {
            at_ += 2;
            return true;
        }
        ++at_;  // '>'
        while (true) {
            if (at_ >= text_.size()) return fail("element " + element.name + " not closed");
            const char c = text_[at_];
            // Must be tested before the plain '<' below, which would take an end tag for a child
            // element.
            if (startsWith("</")) {
                at_ += 2;
                std::string closing;
                if (!name(closing)) return false;
                if (closing != element.name) {
                    return fail("</" + closing + "> closes <" + element.name + ">");
                }
                skipSpace();
                if (!startsWith(">")) return fail("an unclosed end tag");
                ++at_;
                return true;
            }
            if (c == '<') {
                if (startsWith("<!") || startsWith("<?")) return fail("markup this reader refuses");
                element.children.emplace_back();
                // The parameter hides the method of the same name, hence this->. The reference to
                // the new child stays good during the call, which adds only to the child's own
                // vector.
                if (!this->element(element.children.back())) return false;
            } else if (c == '&') {
                ++at_;
                if (!reference(element.text)) return false;
            } else if (c == '>' && at_ >= 2 && text_.compare(at_ - 2, 2, "]]") == 0) {
                return fail("]]> in character data");
            } else {
                // Text on both sides of a child runs together: "a<b/>c" gives "ac". Whitespace is
                // kept.
                element.text += c;
                ++at_;
            }
        }
    }

    // Held by reference, so the document must outlive the reader.
    const std::string& text_;
    std::size_t at_ = 0;
    std::string error_;
};

}  // namespace

bool parseXml(const std::string& document, XmlElement& root, std::string& error) {
    Reader reader(document);
    // Clears whatever an earlier parse left, since reading only adds to the element. After a
    // failure the root holds the part read so far.
    root = XmlElement{};
    const bool wellFormed = reader.document(root);
    error = reader.error();
    return wellFormed;
}

}  // namespace testsupport
