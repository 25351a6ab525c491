/*
 * Turns one XML part into a tree of elements. Load starts the parse; BeginTag adds a node under
 * the innermost open one and pushes it on m_open, and EndTag pops it and stores its text. If an
 * exception ends the parse, the caller's tree is emptied before the exception goes on.
 */
#include "spreadsheet/xlsx/UXrdXmlTree.h"

void TXrdXmlTreeReader::Load(TXLSInStream& stream, TXLSXmlElement& document)
{
    document = TXLSXmlElement{};
    TXrdXmlTreeReader reader(document);
    try {
        reader.LoadFromStream(stream);
    } catch (...) {
        document = TXLSXmlElement{};
        throw;
    }
}

void TXrdXmlTreeReader::Refuse(const QString& what) const
{
    throw EXLSXReadError(QStringLiteral("%1 (part \"%2\", line %3)").arg(what, PartName()).arg(CurrentLine()));
}

void TXrdXmlTreeReader::BeginTag()
{
    if (++m_elements > ElementLimit)
        Refuse(QStringLiteral("More than %1 XML elements").arg(ElementLimit));
    // Only the innermost open element gains children, so the pointers to the open ones hold.
    TXLSXmlElement* e = m_open.empty() ? &m_document : &m_open.back()->Children.emplace_back();
    e->NamespaceUri = XrdToQString(NamespaceUriOf(TagPrefix()));
    e->Name = GetQName();
    const TXrdXMLAttributeList& attributes = Attributes();
    e->Attributes.reserve(size_t(attributes.Count()));
    for (int i = 0; i < attributes.Count(); ++i)
        e->Attributes.emplace_back(attributes.GetAttributes(i), attributes.GetValues(i));
    m_open.push_back(e);
}

void TXrdXmlTreeReader::EndTag()
{
    TXLSXmlElement* e = m_open.back();
    m_open.pop_back();
    // RawContent holds only the characters since the last tag, which for an element with children
    // is just the piece after the last child.
    if (!e->Children.empty())
        return;
    if (TextOverflow())
        Refuse(QStringLiteral("The text of XML element \"%1\" is longer than %2 bytes").arg(e->Name).arg(TextLimit));
    e->Text = XrdToQString(RawContent());
}
