// A small XML reader for tests of documents the programs write: it checks that a document is
// well-formed and gives its elements as a tree. It takes what the programs write: an XML
// declaration, elements, attributes in double quotes, character data with the five predefined
// entities and numeric character references; a comment, CDATA section, processing
// instruction or document type declaration is not well-formed here.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;  // values with their references replaced
    std::vector<XmlElement> children;
    std::string text;  // the character data directly inside, references replaced, joined

    const std::string& attribute(const std::string& key) const;  // empty when there is none
    bool hasClass(const std::string& className) const;           // a word of "class"
    // The children named `childName` whose class holds `className` (any when empty).
    std::vector<const XmlElement*> childrenOf(const std::string& childName,
                                              const std::string& className = "") const;
};

// Reads `document` into `root`. False when it is not well-formed, with `error` telling what
// and at which byte.
bool parseXml(const std::string& document, XmlElement& root, std::string& error);

}  // namespace testsupport
