// Test helper: a document as one line that shows what binds in a protocol document (elements in
// order, their attributes in order, their text) and drops what does not (indentation).
//
//   <A x="1"><B>t</B><C/></A>   ->   A[x=1](B't',C)
#pragma once

#include <string>
#include <vector>

/// The tree of the document in bytes, or "<unparsable>".
std::string XmlTree(const std::vector<char>& bytes);
std::string XmlTree(const std::string& text);
/// The tree of the element at an XPath in the document, or "<none>".
std::string XmlSubtree(const std::vector<char>& bytes, const std::string& xpath);
/// The data of the xml declaration as it stands at the start of the bytes ("" when none).
std::string XmlDeclarationOf(const std::vector<char>& bytes);

std::vector<char> ReadFileBytes(const std::string& path);
