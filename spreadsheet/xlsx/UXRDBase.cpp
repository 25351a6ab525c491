/*
 * Turns the reader's start and end events into calls on element objects. TXRDDocBase makes its
 * Root() the bottom frame, runs the parse and clears the stack, so the document element is the
 * first child that Root() is asked for. Each start event handled here either pushes one frame or
 * raises m_skipDepth, and the matching end event takes back exactly that. While m_skipDepth is
 * above zero the stack stays untouched and no object is called.
 */
#include "spreadsheet/xlsx/UXRDBase.h"

namespace {
// The address of a private static byte differs from that of any element object, which makes it a
// mark to compare with. It must never be dereferenced, so BeginTag tests for it before touching
// the child.
TXRDBase* skipMarker()
{
    static char marker;
    return reinterpret_cast<TXRDBase*>(&marker);
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
}  // namespace

// With xeCellType and "inlineStr" the scan passes six names and returns 6. The default notFound of
// 0 is also the ordinal of the first name, so a caller that must tell them apart passes another
// value, such as -1.
int XrdEnumValue(int enumeration, std::string_view text, int notFound)
{
    const TXrdEnumDef& e = kXrdEnums[enumeration];
    for (int i = 0; i < e.Count; ++i)
        if (equalNoCase(e.Values[i], text))
            return i;
    return notFound;
}

TXRDBase* TXRDBase::Skip() { return skipMarker(); }

TXRDBase* TXRDBase::HandleElement(TXRDReader&) { return Skip(); }

void TXRDBase::AssignAttributes(const TXrdXMLAttributeList& attributes)
{
    for (int i = 0; i < attributes.Count(); ++i)
        UnknownAttribute(attributes.Item(i));
}

void TXRDBase::UnknownAttribute(const TXrdXmlAttribute& a)
{
    // Namespace declarations never reach here; attributes of other namespaces (markup
    // compatibility, extensions) are ignorable by design and not reported.
    if (a.Ns != xnsNone || FOwner->SkipWarnings)
        return;
    QString name = XrdToQString(a.Local);
    FOwner->Warn(0, name);
}

TXRDDocBase::TXRDDocBase() : FReader(std::make_unique<TXRDReader>(this)) {}
TXRDDocBase::~TXRDDocBase() = default;

// Start has to come first: it drops the stack of an earlier parse, even one that an exception
// ended before Finish.
void TXRDDocBase::LoadFromStream(TXLSInStream& stream)
{
    FReader->Start(Root());
    FReader->LoadFromStream(stream);
    FReader->Finish();
}

void TXRDDocBase::LoadFromBytes(const QByteArray& bytes, const QString& partName)
{
    FReader->Start(Root());
    FReader->LoadFromBytes(bytes.constData(), size_t(bytes.size()), partName);
    FReader->Finish();
}

void TXRDDocBase::SetFastContent(std::string name, int depth, TXrdReadXML::TFastContent handler)
{
    FReader->SetFastContent(std::move(name), depth, std::move(handler));
}

bool TXRDDocBase::PrefixBound(std::string_view prefix) const
{
    return FReader->PrefixBound(prefix);
}

bool TXRDDocBase::SpacePreserved() const
{
    return FReader->SpacePreserved();
}

void TXRDReader::Start(TXRDBase* root)
{
    Reset();
    m_stack.clear();
    m_stack.push_back({root, nullptr, nullptr});
    m_skipDepth = 0;
    m_pendingText = nullptr;
    m_pendingTrim = false;
}

void TXRDReader::Finish()
{
    m_stack.clear();
}

void TXRDReader::BeginTag()
{
    if (m_skipDepth > 0) {
        ++m_skipDepth;
        return;
    }
    // A push_back may move the frames, so top must not be used after one; parent is a copy and
    // stays good.
    Frame& top = m_stack.back();
    TXRDBase* parent = top.Obj;
    TXRDBase* child = nullptr;
    if (top.Kind == FrameKind::Alternate) {
        // One branch of mc:AlternateContent is read; the others, and anything else in it, are not.
        if (!top.Taken && TagNs() == xnsMarkup &&
            ((TagName() == "Choice" && ChoiceUnderstood()) || TagName() == "Fallback")) {
            top.Taken = true;
            m_stack.push_back({parent, nullptr, nullptr, FrameKind::Branch});
        } else {
            m_skipDepth = 1;
        }
        return;
    }
    if (top.Text) {
        // Elements inside a text-only element (rich text inside <t>, never written) are passed over.
        child = TXRDBase::Skip();
    } else if (TagNs() == xnsMarkup && TagName() == "AlternateContent") {
        m_stack.push_back({parent, nullptr, nullptr, FrameKind::Alternate});
        return;
    } else if (InMainNs()) {
        // Emptied before each HandleElement, so only a TakeText or TakeStringText made during this
        // call can mark the child as text.
        m_pendingText = nullptr;
        m_pendingTooLong = nullptr;
        m_pendingTrim = false;
        child = parent->HandleElement(*this);
    } else if (TagNs() == xnsOther || TagNs() == xnsMarkup) {
        // Extension and other markup-compatibility elements: ignorable by design.
        child = TXRDBase::Skip();
    }
    if (child == TXRDBase::Skip() || child == nullptr) {
        if (child == nullptr && !FDoc->SkipWarnings)
            FDoc->Warn(1, GetQName());
        m_skipDepth = 1;
        return;
    }
    // Getting the parent back marks a text-only child. Its attributes do not go to
    // AssignAttributes, so HandleElement must read them itself if it needs them.
    if (child == parent) {
        m_stack.push_back({parent, m_pendingText, m_pendingTooLong});
        m_stack.back().Trim = m_pendingTrim;
        m_pendingText = nullptr;
        m_pendingTooLong = nullptr;
        m_pendingTrim = false;
        return;
    }
    // A plain assignment, made before the attributes arrive, so flags left from an earlier use of
    // a streaming object are gone.
    child->FAssigned = xaRead;
    m_stack.push_back({child, nullptr, nullptr});
    if (Attributes().Count() > 0)
        child->AssignAttributes(Attributes());
}

// A prefix bound to an extension namespace, or to none, gives false; so does a missing or blank
// Requires.
bool TXRDReader::ChoiceUnderstood()
{
    const std::string_view* needed = Attributes().Find("Requires");
    if (!needed)
        return false;
    std::string_view list = *needed;
    bool any = false;
    while (!list.empty()) {
        const size_t blank = list.find_first_of(" \t\r\n");
        const std::string_view prefix = list.substr(0, blank);
        list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
        if (prefix.empty())
            continue;
        const TXrdNs ns = NamespaceOf(prefix);
        if (ns != xnsMain && ns != xnsRel)
            return false;
        any = true;
    }
    return any;
}

void TXRDReader::EndTag()
{
    // For a skipped <a><b/></a> the depth runs 1, 2, 1, 0, and the next start is handled normally
    // again.
    if (m_skipDepth > 0) {
        --m_skipDepth;
        return;
    }
    if (m_stack.size() <= 1)
        return;   // the XML reader has already refused an unbalanced end tag
    // A copy, because pop_back destroys the frame; after it, back() belongs to the surrounding
    // element.
    const Frame f = m_stack.back();
    m_stack.pop_back();
    if (f.Kind != FrameKind::Normal)
        return;   // mc:AlternateContent and its branch: their children have reported to the element around them
    if (f.Text) {
        // The text must be copied now, since the reader clears it right after this event. One over
        // the limit arrives empty, with TextOverflow() set.
        const std::string_view c = f.Trim ? XlsxShownText(RawContent()) : RawContent();
        f.Text->assign(c.data(), c.size());
        if (f.TooLong)
            *f.TooLong = TextOverflow();
        return;
    }
    // The child finishes itself first, so AfterTag finds it complete.
    f.Obj->ElementEnd(*this);
    m_stack.back().Obj->AfterTag(f.Obj);
}
