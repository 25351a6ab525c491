#pragma once
// Reads a small XML part whole into an element tree (TXLSXmlElement): every element with its
// namespace URI, its name and attributes as written, and the text of each element without
// children. For the document parts the workbook model keeps as written (core properties,
// connections); the parts that hold rows are streamed by the element parsers instead.
//
// The tree stays bounded whatever the part holds: at most ElementLimit elements, and an
// element whose text is longer than the XML reader keeps (TXrdReadXML::TextLimit) is refused
// rather than cut. Text between elements (blanks, mixed content) is not kept. Raises
// EXLSXReadError naming the part: the XML reader's errors and these limits.
#include "spreadsheet/model/USmlDocProps.h"
#include "spreadsheet/xlsx/UXrdReadXML.h"

class TXrdXmlTreeReader : public TXrdReadXML {
public:
    static constexpr int ElementLimit = 65536;

    // Fills document (emptied first) from the part; on an error it is left empty.
    static void Load(TXLSInStream& stream, TXLSXmlElement& document);

protected:
    void BeginTag() override;
    void EndTag() override;

private:
    explicit TXrdXmlTreeReader(TXLSXmlElement& document) : m_document(document) {}
    [[noreturn]] void Refuse(const QString& what) const;

    TXLSXmlElement& m_document;
    std::vector<TXLSXmlElement*> m_open;   // the open elements, innermost last
    int m_elements = 0;
};
