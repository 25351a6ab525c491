#pragma once
// The element-parser framework of the SpreadsheetML parts. Every element class derives from
// TXRDBase; the reader keeps a stack of the open elements' objects and asks the current one
// for the object of each child that starts (HandleElement), gives it the child's attributes
// (AssignAttributes), and tells the parent when the child ends (AfterTag). Children and
// attributes are matched by namespace and exact local name. An unknown child is reported as
// a warning and its whole subtree is skipped; an unknown attribute is reported and ignored.
// Streaming holders (sheet data, rows, string table, defined names) reuse one child object
// and fire a callback from AfterTag, so rows and strings are never held as a tree.
// Markup compatibility: an mc:AlternateContent is read as its first mc:Choice whose Requires
// names only namespaces these parsers read, else as its mc:Fallback; the chosen branch's
// children belong to the element around mc:AlternateContent, as if written there (writers
// put fonts, fills, style records or rows so, and count them in the indexes the file uses).
#include "spreadsheet/xlsx/UXrdEnumTable.h"
#include "spreadsheet/xlsx/UXrdReadXML.h"

#include <memory>
#include <string>
#include <vector>

class TXRDReader;
class TXRDDocBase;

// Assigned flags.
constexpr uint8_t xaChildren = 1;
constexpr uint8_t xaAttributes = 2;
constexpr uint8_t xaContent = 4;
constexpr uint8_t xaRead = 8;

// Ordinal of text in one enumeration (index into kXrdEnums), without regard to case;
// notFound when it is not one of its values.
int XrdEnumValue(int enumeration, std::string_view text, int notFound = 0);

// Indexes of the enumerations in kXrdEnums.
enum TXrdEnumKind {
    xeUnderlineValues = 0,     // stuv
    xeVerticalAlignRun = 1,    // stvar
    xeVerticalAlignment = 2,   // stva
    xeBorderStyle = 3,         // stbs
    xePatternType = 4,         // stpt
    xeFontScheme = 5,          // stfs
    xeGradientType = 6,        // stgt
    xeTableStyleType = 7,      // sttst
    xeHorizontalAlignment = 8, // stha
    xeSheetState = 28,         // stss
    xeCellType = 32,           // stct (b, n, d, e, s, str, inlineStr)
    xeCellFormulaType = 34,    // stcft
};

class TXRDBase {
public:
    explicit TXRDBase(TXRDDocBase* owner) : FOwner(owner) {}
    virtual ~TXRDBase() = default;
    TXRDBase(const TXRDBase&) = delete;
    TXRDBase& operator=(const TXRDBase&) = delete;

    // The object that takes the child element that has just started: a child object; this
    // after TXRDReader::TakeText for a text-only child; Skip() to pass over the child's subtree
    // silently; nullptr for an unknown child (a warning, then its subtree is skipped).
    // The base knows no children and passes over everything inside the element.
    virtual TXRDBase* HandleElement(TXRDReader& reader);
    // Sets fields from the attributes of the element that has just started.
    virtual void AssignAttributes(const TXrdXMLAttributeList& attributes);
    // Called when this element itself ends; its text is the reader's content.
    virtual void ElementEnd(TXRDReader& reader) {}
    // Called on the parent each time one of its child objects ends.
    virtual void AfterTag(TXRDBase* child) {}
    // Back to the state after construction (reused streaming objects).
    virtual void Clear() { FAssigned = 0; }

    bool WasRead() const { return FAssigned & xaRead; }
    static TXRDBase* Skip();

    uint8_t FAssigned = 0;

protected:
    // Reports an attribute the class does not know.
    void UnknownAttribute(const TXrdXmlAttribute& attribute);
    TXRDDocBase* FOwner;
};

// A list of owned element objects of one class; items are reused after Clear so that a
// repeated read allocates nothing.
template <class T>
class TXRDObjectList {
public:
    explicit TXRDObjectList(TXRDDocBase* owner) : FOwner(owner) {}
    T* Add()
    {
        if (m_count == m_items.size())
            m_items.push_back(std::make_unique<T>(FOwner));
        T* item = m_items[m_count++].get();
        item->Clear();
        return item;
    }
    size_t Count() const { return m_count; }
    T* operator[](size_t i) const { return m_items[i].get(); }
    void Clear() { m_count = 0; }

private:
    TXRDDocBase* FOwner;
    std::vector<std::unique_ptr<T>> m_items;
    size_t m_count = 0;
};

// The document of one part: its error holder, its root object and its reader.
class TXRDDocBase {
public:
    TXRDDocBase();
    virtual ~TXRDDocBase();
    TXrdPErrors& Errors() { return FErrors; }
    // Warnings are formatted and passed on only when this is false (the default is true).
    bool SkipWarnings = true;
    void Warn(int kind, const QString& name)
    {
        if (!SkipWarnings)
            FErrors.Error(kind, name, 0);
    }
    virtual TXRDBase* Root() = 0;
    // Parses the part.
    void LoadFromStream(TXLSInStream& stream);
    void LoadFromBytes(const QByteArray& bytes, const QString& partName);
    // Children of an element read straight from the text (see TXrdReadXML::SetFastContent).
    void SetFastContent(std::string name, int depth, TXrdReadXML::TFastContent handler);
    bool PrefixBound(std::string_view prefix) const;
    // Whether xml:space="preserve" is in effect where the parse stands (TXrdReadXML::SpacePreserved).
    bool SpacePreserved() const;

protected:
    TXrdPErrors FErrors;
    std::unique_ptr<TXRDReader> FReader;
};

// The tag reader: a stack machine over the element objects.
class TXRDReader : public TXrdReadXML {
public:
    explicit TXRDReader(TXRDDocBase* doc) : FDoc(doc) {}
    // In HandleElement: the child is a text-only element; its text goes to target when it ends.
    // A text longer than TextLimit leaves target empty and sets *tooLong (when given).
    TXRDBase* TakeText(TXRDBase* parent, std::string* target, bool* tooLong = nullptr)
    {
        m_pendingText = target;
        m_pendingTooLong = tooLong;
        return parent;
    }
    // The same for the text of a string (<t>), which the spreadsheet application takes
    // without the XML blanks around it (XlsxShownText) unless xml:space="preserve" is in
    // effect there.
    TXRDBase* TakeStringText(TXRDBase* parent, std::string* target, bool* tooLong = nullptr)
    {
        m_pendingTrim = !SpacePreserved();
        return TakeText(parent, target, tooLong);
    }
    void Start(TXRDBase* root);
    void Finish();

    using TXrdReadXML::GetQName;
    using TXrdReadXML::GetTagName;
    using TXrdReadXML::RawContent;
    using TXrdReadXML::SpacePreserved;
    using TXrdReadXML::TextOverflow;
    using TXrdReadXML::TagName;
    using TXrdReadXML::TagNs;
    // Whether the current element is in the SpreadsheetML namespace (or in none).
    bool InMainNs() const { return TagNs() == xnsMain || TagNs() == xnsNone; }

protected:
    void BeginTag() override;
    void EndTag() override;

private:
    // Normal: an element's own object. Alternate: inside mc:AlternateContent (Obj is the
    // element around it; Taken once a branch is chosen). Branch: inside the chosen mc:Choice or
    // mc:Fallback (Obj is that same element, which takes the children).
    enum class FrameKind : uint8_t { Normal, Alternate, Branch };
    struct Frame {
        TXRDBase* Obj;
        std::string* Text;
        bool* TooLong;
        FrameKind Kind = FrameKind::Normal;
        bool Taken = false;
        bool Trim = false;   // Text: without the blanks around it (TakeStringText)
    };
    // mc:Choice whose Requires prefixes all stand for namespaces the parsers read.
    bool ChoiceUnderstood();
    TXRDDocBase* FDoc;
    std::vector<Frame> m_stack;
    std::string* m_pendingText = nullptr;
    bool* m_pendingTooLong = nullptr;
    bool m_pendingTrim = false;
    int m_skipDepth = 0;
};
