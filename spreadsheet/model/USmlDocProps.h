#pragma once
// The document parts of an .xlsx package that the workbook model keeps as they are written:
// the core properties (docProps/core.xml: title, creator, the dates of creation and last
// change, ...) and the workbook's connections (xl/connections.xml: the external data sources
// of its queries). Each is kept as its element tree; nothing an import reads depends on them.
//
// A package without the part leaves it empty (no part name, no failure). A part that cannot
// be read (damaged in the archive, not XML, or larger than DocumentPartLimit) leaves it empty
// too, and Failure says why: the reader never stops over these parts, the rows are read. Such
// a part stays among the kept unread parts of TSmlFileData, its bytes in the file.
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <utility>
#include <vector>

// One element of a part kept whole: its namespace, its name as written, its attributes as
// written (qualified name and value, in document order) and, for an element without children,
// its text as written.
struct TXLSXmlElement {
    QString NamespaceUri;  // empty: no namespace
    QString Name;          // with its prefix ("dc:title")
    std::vector<std::pair<QString, QString>> Attributes;
    QString Text;
    std::vector<TXLSXmlElement> Children;

    bool IsEmpty() const { return Name.isEmpty(); }
    QStringView LocalName() const;
    // The first child in that namespace with that local name; nullptr when none.
    const TXLSXmlElement* Child(QStringView namespaceUri, QStringView localName) const;
    // The value of the attribute of that qualified name; empty when it has none.
    QString Attribute(QStringView name) const;
};

// A document part read whole into its element tree.
struct TSmlXmlPart {
    // The largest part read (uncompressed bytes): larger ones are not inflated.
    static constexpr int64_t DocumentPartLimit = int64_t(4) << 20;

    QString PartName;         // where it lies in the package; empty when the package has none
    TXLSXmlElement Document;  // its document element; empty when absent or not read
    QString Failure;          // why the part could not be read; empty otherwise

    bool IsRead() const { return !Document.IsEmpty(); }
    void Clear() { *this = TSmlXmlPart{}; }
};

// The core properties of the package (Open Packaging Conventions): the Dublin Core and
// package-metadata elements below cp:coreProperties. A property the part does not hold, or
// holds empty, is an empty text or an invalid date.
class TSmlCoreProperties : public TSmlXmlPart {
public:
    QString Title() const;           // dc:title
    QString Subject() const;         // dc:subject
    QString Creator() const;         // dc:creator
    QString Keywords() const;        // cp:keywords
    QString Description() const;     // dc:description
    QString LastModifiedBy() const;  // cp:lastModifiedBy
    QString Revision() const;        // cp:revision
    QString Category() const;        // cp:category
    QString ContentStatus() const;   // cp:contentStatus
    QString Identifier() const;      // dc:identifier
    QString Language() const;        // dc:language
    QString Version() const;         // cp:version
    // The dates in UTC (dcterms:created, dcterms:modified, cp:lastPrinted); invalid when the
    // part has none or its text is no W3C date-time.
    QDateTime Created() const;
    QDateTime Modified() const;
    QDateTime LastPrinted() const;

    // A W3C date-time (the profile of ISO 8601 the core properties use: "2024", "2024-05",
    // "2024-05-17", "2024-05-17T09:30Z", "2024-05-17T09:30:05.25+02:00") as a UTC date-time;
    // a time without a zone is taken as UTC. Invalid for any other text.
    static QDateTime ParseW3cDateTime(QStringView text);
};

// The connections part of the workbook: one connection element per external data source,
// with its attributes (id, name, type, description, ...) and its source's element (dbPr with
// the connection string and command, webPr with the URL, textPr with the source file, olapPr).
class TSmlConnections : public TSmlXmlPart {
public:
    // The connection elements in document order.
    std::vector<const TXLSXmlElement*> Items() const;
};
