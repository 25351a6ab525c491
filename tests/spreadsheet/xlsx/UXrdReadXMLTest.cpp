/*
 * Feeds small XML texts to subclasses of TXrdReadXML and compares what reaches BeginTag and
 * EndTag, written down as one log string, with an expected log or with the log of an equivalent
 * text. Input goes in whole through LoadFromBytes, or through a stream that cuts tokens at chosen
 * lengths. Malformed input is judged by the message of the exception it raises. The remaining
 * tests call the number, boolean and hash helpers directly, without a reader.
 */
#include "spreadsheet/xlsx/UXrdReadXML.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstring>
#include <random>
#include <QRegularExpression>
#include <QtGlobal>

namespace {

// Records events as text: "<ns:local a=v>" for a start tag, "</local=text>" for an end tag.
class Recorder : public TXrdReadXML {
public:
    QString Log;
    QString LastText;

protected:
    void BeginTag() override
    {
        // Only a tag in the main spreadsheet namespace gets "m:", so a log shows whether the
        // namespace was resolved without showing the prefix used in the source.
        Log += QStringLiteral("<%1%2").arg(TagNs() == xnsMain ? QStringLiteral("m:") : QString(), GetTagName());
        for (int i = 0; i < Attributes().Count(); ++i)
            Log += QStringLiteral(" %1=%2").arg(Attributes().GetAttributes(i), Attributes().GetValues(i));
        Log += QLatin1Char('>');
    }
    void EndTag() override
    {
        LastText = GetContent();
        // Name and text are filled in by one arg call, so a text such as "%1" is kept as it stands
        // and not taken for a marker.
        Log += QStringLiteral("</%1=%2>").arg(GetTagName(), LastText);
    }
};

// Hands the bytes out in small pieces so that tokens and references cross piece boundaries.
class SlowStream : public TXLSInStream {
public:
    SlowStream(QByteArray d, int piece) : m_data(std::move(d)), m_piece(piece) {}
    int64_t Read(char* buffer, int64_t count) override
    {
        // The least of the request, the piece and what is left: 10 bytes with a piece of 7 give 7,
        // then 3, then 0 for the end. The piece must be above zero, or the first read would
        // already look like the end.
        const int64_t n = std::min<int64_t>({count, m_piece, m_data.size() - m_pos});
        memcpy(buffer, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    QString Name() const override { return QStringLiteral("xl/worksheets/sheet1.xml"); }

private:
    QByteArray m_data;
    int64_t m_piece, m_pos = 0;
};

// Records every detail an element parser can see: namespaces, prefixes and attributes.
class DetailRecorder : public TXrdReadXML {
public:
    QString Log;

protected:
    void BeginTag() override
    {
        Log += QStringLiteral("<%1|%2|%3").arg(int(TagNs())).arg(XrdToQString(TagPrefix()), GetTagName());
        for (int i = 0; i < Attributes().Count(); ++i) {
            const TXrdXmlAttribute& a = Attributes().Item(i);
            Log += QStringLiteral(" %1|%2|%3=%4").arg(int(a.Ns)).arg(XrdToQString(a.Prefix), XrdToQString(a.Local), XrdToQString(a.Value));
        }
        Log += QStringLiteral(" @%1>").arg(CurrentLine());
    }
    void EndTag() override
    {
        Log += QStringLiteral("</%1|%2|%3=%4 @%5>").arg(int(TagNs())).arg(XrdToQString(TagPrefix()), GetTagName(), GetContent()).arg(CurrentLine());
    }
};

QString parse(const QByteArray& xml)
{
    Recorder r;
    r.LoadFromBytes(xml.constData(), size_t(xml.size()), QStringLiteral("test.xml"));
    return r.Log;
}

// A text that parses gives "no error", which matches none of the expected messages, so bad input
// that is accepted fails the test. Only Exception and types derived from it are caught here.
QString parseError(const QByteArray& xml)
{
    try {
        parse(xml);
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

}  // namespace

TEST(XrdReadXML, DecodesReferencesCdataAndAttributes)
{
    // An empty-element tag logs a start and an end with empty text. The byte order mark, the XML
    // declaration and comments leave no event, CDATA keeps "&amp;" undecoded, and a ">" or "/"
    // inside quotes does not close the tag.
    struct Case {
        const char* xml;
        const char* log;
    } cases[] = {
        {"<a b=\"x&amp;y\">A&#13;B&#10;C&#x4E2D;</a>", "<a b=x&y></a=A\rB\nC\u4E2D>"},
        {"<a>&lt;&gt;&quot;&apos;</a>", "<a></a=<>\"'>"},
        {"<a><![CDATA[<b>&amp;</b>]]></a>", "<a></a=<b>&amp;</b>>"},
        {"<a b = 'v>/' c=\"2\"/>", "<a b=v>/ c=2></a=>"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA9</a>", "<a></a=\u00E9>"},
        {"<!-- x --><a>1</a>", "<a></a=1>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.xml), QString::fromUtf8(c.log)) << c.xml;
}

TEST(XrdReadXML, PrefixedPartReadsLikeUnprefixed)
{
    const QByteArray plain = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c r=\"A1\"><v>1</v></c></worksheet>";
    const QByteArray prefixed = "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:worksheet>";
    EXPECT_EQ(parse(plain), parse(prefixed));
    // Equal logs alone could both be wrong. This pins the namespace, and the ">" straight after
    // the name shows that the xmlns declaration is not listed among the attributes.
    EXPECT_TRUE(parse(plain).startsWith(QLatin1String("<m:worksheet>")));
}

TEST(XrdReadXML, LongTextAcrossPiecesArrivesWhole)
{
    // 40,000 CJK characters (120,000 bytes of UTF-8) and an entity straddling every boundary.
    QString text;
    for (int i = 0; i < 40000; ++i)
        text += QChar(0x4E00 + i % 500);
    const QByteArray xml = "<t>" + text.toUtf8() + "</t><!-- --><u>a&amp;b</u>";
    // The text starts at byte 6, after "<r><t>", so with a piece of 7 the first character has one
    // byte in the first piece and two in the next. The 120,000 bytes also exceed one piece of
    // 65536.
    for (int piece : {7, 65536}) {
        Recorder r;
        // The two elements in xml need a common root to be one well-formed document.
        SlowStream s("<r>" + xml + "</r>", piece);
        r.LoadFromStream(s);
        EXPECT_TRUE(r.Log.contains(QStringLiteral("</t=") + text + QLatin1Char('>'))) << piece;
        EXPECT_TRUE(r.Log.contains(QStringLiteral("</u=a&b>"))) << piece;
    }
}

TEST(XrdReadXML, BadInputIsAnErrorNamingThePart)
{
    struct Case {
        const char* xml;
        const char* text;
    } cases[] = {
        {"<a><b>1</b>", "Unexcpected end of file in XML (part \"test.xml\""},
        {"<a><b>1</b", "Unexcpected end of file in XML"},
        {"", "Unexcpected end of file in XML"},
        {"<a>R&D</a>", "Syntax error in XML"},
        {"<a></b>", "Syntax error in XML: mismatched tag"},
        {"<!DOCTYPE a [<!ENTITY e \"xxxxxxxx\">]><a>&e;</a>", "Document type declarations are not allowed in XML"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>", "Unsupported encoding of xml: \"windows-1252\". Must be utf-8"},
    };
    for (const Case& c : cases) {
        const QString msg = parseError(c.xml);
        // Compared as a prefix, because details such as the part name follow the text; the part
        // name, given by parse, is checked separately below.
        EXPECT_TRUE(msg.startsWith(QLatin1String(c.text))) << c.xml << " -> " << msg.toStdString();
        EXPECT_TRUE(msg.contains(QLatin1String("test.xml"))) << msg.toStdString();
    }
}

TEST(XrdReadXML, Utf16PartIsDecoded)
{
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00E9x</a>");
    QByteArray bytes("\xFF\xFE", 2);
    // utf16() gives the units in the machine's byte order, and the mark FF FE announces
    // little-endian, so the two agree on little-endian machines. The size counts 16-bit units,
    // hence the doubling.
    bytes += QByteArray(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2);
    EXPECT_EQ(parse(bytes), QStringLiteral("<a></a=\u00E9x>"));
}

TEST(XrdReadXML, NumbersIgnoreTheLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = old ? old : "C";
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (german) {   // the locale really reads and writes a decimal comma
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // Text that is not wholly a number gives 0: "1,5" is neither 1.5 under the German locale nor
    // cut down to 1.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1.5", 1.5}, {"2.5e1", 25}, {"1.5E3", 1500}, {"1.234567890123457e+19", 1.234567890123457e19},
                 {"-0.25", -0.25}, {"1,5", 0}, {"abc", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(XmlStrToFloat(std::string_view(c.text)), c.value) << c.text;
    EXPECT_EQ(XmlFloatToStr(0.1), QStringLiteral("0.1"));
    // The locale belongs to the whole process, and both FAIL and GTEST_SKIP return from the test,
    // so it must be put back before either of them.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!german && qgetenv("CI") == "true")
        FAIL() << "de_DE.UTF-8 locale not installed (scripts/deps.sh makes it)";
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed; checked under the C locale only";
}

TEST(XrdReadXML, BooleansAndIntegers)
{
    // The booleans' one rule: XLSReadXLSX.OneXmlBooleanRuleEverywhere.
    EXPECT_FALSE(XmlStrToBool(QStringLiteral("0")));
    EXPECT_TRUE(XrdStrToBool("TRUE"));
    EXPECT_FALSE(XrdStrToBool("yes"));
    // A fraction is refused as a whole, not truncated to 1.
    EXPECT_EQ(XrdStrToInt("1.5"), 0);
    EXPECT_EQ(XrdStrToInt(" -12"), -12);
    EXPECT_EQ(XrdStrToInt("$FF"), 255);
    EXPECT_EQ(XrdStrToInt("0x10"), 16);
    // Beyond the 32-bit range the result is 0, not a wrapped number.
    EXPECT_EQ(XrdStrToInt("99999999999"), 0);
    // Hexadecimal after "#": 255 * 65536 = 16711680. Unlike XrdStrToInt, unreadable text gives the
    // caller's own default.
    EXPECT_EQ(XmlStrToIntDef(QStringLiteral("#FF0000"), -1), 16711680);
    EXPECT_EQ(XmlStrToIntDef(QStringLiteral("x"), -1), -1);
    // The bytes of this name add up to only 1464, the same sum as for "stdDevSubtotal", so a plain
    // sum could not give this value.
    EXPECT_EQ(XmlNameHashRS(QStringLiteral("countASubtotal")), uint32_t(136608790));
}

TEST(XrdReadXML, PlainAndUnusualTagShapesGiveTheSameEvents)
{
    // Each pair differs only in blanks, quotes or line ends, so that one side takes the quick
    // scan of plain tags and the other the full scan; cut into pieces of every small size.
    const char* ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"urn:r\"";
    struct Pair {
        const char* plain;
        const char* unusual;
    } pairs[] = {
        {"<c r=\"A1\" s=\"3\" t=\"s\"><v>12</v></c>", "<c\tr='A1'  s = \"3\"\nt=\"s\" ><v >12</v ></c\n>"},
        {"<row r=\"2\"/><c/>", "<row r='2' /><c />"},
        {"<c r=\"A1\" a=\"x'y\" b='q\"w'><is><t>a b</t></is></c>", "<c r = 'A1' a=\"x'y\" b='q\"w' ><is ><t >a b</t ></is ></c >"},
        {"<c r=\"A1\" v=\"1>2\"></c>", "<c r='A1' v='1>2' ></c>"},
    };
    for (const Pair& p : pairs) {
        // The leading <x/> and the root with its namespaces are the same on both sides, so a
        // difference in the logs can come only from the pair.
        const QByteArray a = QByteArray("<sheet ") + ns + "><x/>" + p.plain + "</sheet>";
        const QByteArray b = QByteArray("<sheet ") + ns + "><x/>" + p.unusual + "</sheet>";
        QString want;
        for (int piece : {1, 2, 3, 5, 8, 13, 65536}) {
            DetailRecorder ra, rb;
            SlowStream sa(a, piece), sb(b, piece);
            ra.LoadFromStream(sa);
            rb.LoadFromStream(sb);
            // Line numbers differ where the unusual side has line ends; compare without them.
            const QString la = QString(ra.Log).remove(QRegularExpression(QStringLiteral(" @\\d+"))),
                          lb = QString(rb.Log).remove(QRegularExpression(QStringLiteral(" @\\d+")));
            EXPECT_EQ(la.toStdString(), lb.toStdString()) << " piece " << piece;
            // The log at piece size 1 becomes the reference, and the other sizes must repeat it
            // exactly, line numbers included.
            if (want.isEmpty())
                want = ra.Log;
            EXPECT_EQ(ra.Log.toStdString(), want.toStdString()) << " piece " << piece;
        }
    }

    // Namespaces: prefixed attributes, a default namespace changed on an inner element, and an
    // attribute that only looks like a declaration.
    const QByteArray xml = QByteArray("<sheet ") + ns +
                           "><c r:id=\"7\" xmlnsx=\"1\"/><d xmlns=\"urn:other\"><e f=\"1\"/></d><r:g h=\"2\"></r:g><e/>\n<e/></sheet>";
    DetailRecorder r;
    r.LoadFromBytes(xml.constData(), size_t(xml.size()), QStringLiteral("ns.xml"));
    // The first number is the namespace: 1 main, 6 another one, 0 none. The default set on <d>
    // covers <d> and the <e> inside it and ends with </d>, so the next <e> is 1 again. Unprefixed
    // attributes stay 0 even there, and "xmlnsx" is an ordinary attribute.
    EXPECT_EQ(r.Log.toStdString(), QStringLiteral("<1||sheet @1><1||c 6|r|id=7 0||xmlnsx=1 @1></1||c= @1><6||d @1><6||e 0||f=1 @1></6||e= @1>"
                                    "</6||d= @1><6|r|g 0||h=2 @1></6|r|g= @1><1||e @1></1||e= @1><1||e @2></1||e= @2></1||sheet= @2>").toStdString());
}

TEST(XrdReadXML, PlainDecimalsReadAsTheGeneralConversion)
{
    // Every decimal a sheet writes must give the very double of the general conversion.
    std::mt19937_64 rng(42);
    // Includes 2^53 + 1, which no double holds and which must round as from_chars does, and
    // malformed texts that both conversions must refuse.
    const char* fixed[] = {"0", "-0", "0.", ".5", "-.5", "00012", "9007199254740991", "9007199254740993",
                           "0.1", "0.3", "123456789012345.6", "1.7976931348623157", "-2.2250738585072014",
                           "0.0000000000000000000001", "0.00000000000000000000001", "4.35", "1-2", "1..2", "-", "."};
    std::vector<std::string> texts(std::begin(fixed), std::end(fixed));
    for (int i = 0; i < 200000; ++i) {
        std::string t = (rng() & 7) == 0 ? "-" : "";
        const int digits = 1 + int(rng() % 17);
        // With 3 digits this runs from -1 to 3: 0 puts the point in front, 1 and 2 inside, and 3
        // is never reached by the loop, so it means no point as well.
        const int point = int(rng() % (digits + 2)) - 1;   // -1: none
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                t += '.';
            t += char('0' + rng() % 10);
        }
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        double want = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), want, std::chars_format::general);
        // from_chars stops at the first character it cannot use and still reports success: for
        // "1-2" it reads 1 and stops at "-". Only a text used up to its end counts as a number.
        const bool ok = r.ec == std::errc() && r.ptr == t.data() + t.size();
        double got = 0;
        ASSERT_EQ(TryXmlStrToFloat(t, got), ok) << t;
        if (ok) {
            // Compares the bits, because == would take -0 and 0 as equal.
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t << " " << got << " " << want;
        }
    }
}
