/*
 * Holds one constant array of names per enumeration and, in kXrdEnums, a table that gives each
 * array an index. XrdEnumValue picks a row by that index and scans its names, so two positions
 * carry meaning: the row, which TXrdEnumKind repeats by number, and the place of a name in its
 * array, which is the ordinal callers receive. Inserting or reordering in either place changes
 * what existing numbers mean without a compile error. The arrays count from 01 and the rows from
 * 0, so row 28 is kXrdEnum29Values.
 */
#pragma once
// Names of the SpreadsheetML enumerations, each with its prefix; the ordinal of a value is
// its position in its enumeration. Values are matched without regard to case.
#include <string_view>

// One row of the table. It owns nothing: its view and pointer lead to constants that live as long
// as the program, so a row may be copied or kept freely.
struct TXrdEnumDef {
    // Not usable as a key: "stct", "stpt" and "sto" each stand in more than one row, so an
    // enumeration is identified by its row index alone.
    std::string_view Prefix;
    // The first of Count consecutive names; the ordinal is the offset from here.
    const std::string_view* Values;
    // Written by hand in kXrdEnums and must equal the length of the array. A larger number would
    // let the scan run past the end, a smaller one would make the last names impossible to find.
    int Count;
};

// None comes last here, as ordinal 4, while it is 0 in the border and pattern lists below. A 0
// from XrdEnumValue therefore means Single in this list, not the absence of an underline.
inline constexpr std::string_view kXrdEnum01Values[] = {"Single", "Double", "SingleAccounting", "DoubleAccounting", "None"};
inline constexpr std::string_view kXrdEnum02Values[] = {"Baseline", "Superscript", "Subscript"};
// Bottom is ordinal 2. An unknown text looked up with the default notFound comes back as 0, which
// reads as Top.
inline constexpr std::string_view kXrdEnum03Values[] = {"Top", "Center", "Bottom", "Justify", "Distributed"};
// None is ordinal 0, so with the default notFound an unknown border style reads as no border.
inline constexpr std::string_view kXrdEnum04Values[] = {"None", "Thin", "Medium", "Dashed", "Dotted", "Thick", "Double", "Hair", "MediumDashed", "DashDot", "MediumDashDot", "DashDotDot", "MediumDashDotDot", "SlantDashDot"};
// Solid is ordinal 1; Gray125 and Gray0625 close the list as 17 and 18.
inline constexpr std::string_view kXrdEnum05Values[] = {"None", "Solid", "MediumGray", "DarkGray", "LightGray", "DarkHorizontal", "DarkVertical", "DarkDown", "DarkUp", "DarkGrid", "DarkTrellis", "LightHorizontal", "LightVertical", "LightDown", "LightUp", "LightGrid", "LightTrellis", "Gray125", "Gray0625"};
inline constexpr std::string_view kXrdEnum06Values[] = {"None", "Major", "Minor"};
inline constexpr std::string_view kXrdEnum07Values[] = {"Linear", "Path"};
inline constexpr std::string_view kXrdEnum08Values[] = {"WholeTable", "HeaderRow", "TotalRow", "FirstColumn", "LastColumn", "FirstRowStripe", "SecondRowStripe", "FirstColumnStripe", "SecondColumnStripe", "FirstHeaderCell", "LastHeaderCell", "FirstTotalCell", "LastTotalCell", "FirstSubtotalColumn", "SecondSubtotalColumn", "ThirdSubtotalColumn", "FirstSubtotalRow", "SecondSubtotalRow", "ThirdSubtotalRow", "BlankRow", "FirstColumnSubheading", "SecondColumnSubheading", "ThirdColumnSubheading", "FirstRowSubheading", "SecondRowSubheading", "ThirdRowSubheading", "PageFieldLabels", "PageFieldValues"};
// Center is 2 here but 1 in the vertical list, so ordinals of the two alignments cannot be
// exchanged.
inline constexpr std::string_view kXrdEnum09Values[] = {"General", "Left", "Center", "Right", "Fill", "Justify", "CenterContinuous", "Distributed"};
inline constexpr std::string_view kXrdEnum10Values[] = {"NoControl", "Left", "Center", "Distributed"};
inline constexpr std::string_view kXrdEnum11Values[] = {"HalfwidthKatakana", "FullwidthKatakana", "Hiragana", "NoConversion"};
inline constexpr std::string_view kXrdEnum12Values[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
inline constexpr std::string_view kXrdEnum13Values[] = {"Stroke", "PinYin", "None"};
inline constexpr std::string_view kXrdEnum14Values[] = {"None", "Gregorian", "GregorianUs", "Japan", "Taiwan", "Korea", "Hijri", "Thai", "Hebrew", "GregorianMeFrench", "GregorianArabic", "GregorianXlitEnglish", "GregorianXlitFrench"};
inline constexpr std::string_view kXrdEnum15Values[] = {"Value", "CellColor", "FontColor", "Icon"};
// The leading digit groups the names: ordinals 0 to 7 begin with 3, 8 to 12 with 4, and 13 to 16
// with 5.
inline constexpr std::string_view kXrdEnum16Values[] = {"3Arrows", "3ArrowsGray", "3Flags", "3TrafficLights1", "3TrafficLights2", "3Signs", "3Symbols", "3Symbols2", "4Arrows", "4ArrowsGray", "4RedToBlack", "4Rating", "4TrafficLights", "5Arrows", "5ArrowsGray", "5Rating", "5Quarters"};
// The quarters Q1 to Q4 take ordinals 19 to 22 and the months M1 to M12 take 23 to 34, so month n
// stands at 22 + n.
inline constexpr std::string_view kXrdEnum17Values[] = {"Null", "AboveAverage", "BelowAverage", "Tomorrow", "Today", "Yesterday", "NextWeek", "ThisWeek", "LastWeek", "NextMonth", "ThisMonth", "LastMonth", "NextQuarter", "ThisQuarter", "LastQuarter", "NextYear", "ThisYear", "LastYear", "YearToDate", "Q1", "Q2", "Q3", "Q4", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10", "M11", "M12"};
// Several lists hold the same comparison names in different orders: LessThan is 1 here, 4 in
// kXrdEnum37Values and 0 in kXrdEnum45Values. An ordinal has meaning only together with the row it
// came from.
inline constexpr std::string_view kXrdEnum18Values[] = {"Equal", "LessThan", "LessThanOrEqual", "NotEqual", "GreaterThanOrEqual", "GreaterThan"};
inline constexpr std::string_view kXrdEnum19Values[] = {"AxisRow", "AxisCol", "AxisPage", "AxisValues"};
inline constexpr std::string_view kXrdEnum20Values[] = {"None", "Normal", "Data", "All", "Origin", "Button", "TopRight"};
// The same three names as kXrdEnum29Values, but a separate row; xeSheetState refers to the later
// one, row 28.
inline constexpr std::string_view kXrdEnum21Values[] = {"Visible", "Hidden", "VeryHidden"};
inline constexpr std::string_view kXrdEnum22Values[] = {"Manual", "Auto", "AutoNoTable"};
inline constexpr std::string_view kXrdEnum23Values[] = {"UserSet", "Never", "Always"};
inline constexpr std::string_view kXrdEnum24Values[] = {"544x376", "640x480", "720x512", "800x600", "1024x768", "1152x882", "1152x900", "1280x1024", "1600x1200", "1800x1440", "1920x1200"};
inline constexpr std::string_view kXrdEnum25Values[] = {"CommNone", "CommIndicator", "CommIndAndComment"};
inline constexpr std::string_view kXrdEnum26Values[] = {"All", "Placeholders", "None"};
inline constexpr std::string_view kXrdEnum27Values[] = {"All", "None", "NoIndicator"};
inline constexpr std::string_view kXrdEnum28Values[] = {"A1", "R1C1"};
inline constexpr std::string_view kXrdEnum29Values[] = {"Visible", "Hidden", "VeryHidden"};
inline constexpr std::string_view kXrdEnum30Values[] = {"DVASPECT_CONTENT", "DVASPECT_ICON"};
inline constexpr std::string_view kXrdEnum31Values[] = {"Num", "Percent", "Max", "Min", "Formula", "Percentile"};
inline constexpr std::string_view kXrdEnum32Values[] = {"DownThenOver", "OverThenDown"};
// Row 32, xeCellType. Whole names are compared, so "s" gives 4 and "str" gives 5 although one
// begins the other; 0 stands for B, not for an unknown type.
inline constexpr std::string_view kXrdEnum33Values[] = {"B", "N", "D", "E", "S", "Str", "InlineStr"};
inline constexpr std::string_view kXrdEnum34Values[] = {"Split", "Frozen", "FrozenSplit"};
// Row 34, xeCellFormulaType. With the default notFound an unknown text comes back as 0, Normal.
inline constexpr std::string_view kXrdEnum35Values[] = {"Normal", "Array", "DataTable", "Shared"};
inline constexpr std::string_view kXrdEnum36Values[] = {"None", "AsDisplayed", "AtEnd"};
inline constexpr std::string_view kXrdEnum37Values[] = {"Between", "NotBetween", "Equal", "NotEqual", "LessThan", "LessThanOrEqual", "GreaterThan", "GreaterThanOrEqual"};
inline constexpr std::string_view kXrdEnum38Values[] = {"Expression", "CellIs", "ColorScale", "DataBar", "IconSet", "Top10", "UniqueValues", "DuplicateValues", "ContainsText", "NotContainsText", "BeginsWith", "EndsWith", "ContainsBlanks", "NotContainsBlanks", "ContainsErrors", "NotContainsErrors", "TimePeriod", "AboveAverage"};
inline constexpr std::string_view kXrdEnum39Values[] = {"Displayed", "Blank", "Dash", "NA"};
inline constexpr std::string_view kXrdEnum40Values[] = {"OLEUPDATE_ALWAYS", "OLEUPDATE_ONCALL"};
inline constexpr std::string_view kXrdEnum41Values[] = {"Sheet", "PrintArea", "AutoFilter", "Range", "Chart", "PivotTable", "Query", "Label"};
inline constexpr std::string_view kXrdEnum42Values[] = {"Stop", "Warning", "Information"};
// Shares names with kXrdEnum17Values at other places: Today is 0 here and 4 there.
inline constexpr std::string_view kXrdEnum43Values[] = {"Today", "Yesterday", "Tomorrow", "Last7Days", "ThisMonth", "LastMonth", "NextMonth", "ThisWeek", "LastWeek", "NextWeek"};
inline constexpr std::string_view kXrdEnum44Values[] = {"BottomRight", "TopRight", "BottomLeft", "TopLeft"};
inline constexpr std::string_view kXrdEnum45Values[] = {"LessThan", "LessThanOrEqual", "Equal", "NotEqual", "GreaterThanOrEqual", "GreaterThan", "Between", "NotBetween", "ContainsText", "NotContains", "BeginsWith", "EndsWith"};
inline constexpr std::string_view kXrdEnum46Values[] = {"NoControl", "Off", "On", "Disabled", "Hiragana", "FullKatakana", "HalfKatakana", "FullAlpha", "HalfAlpha", "FullHangul", "HalfHangul"};
inline constexpr std::string_view kXrdEnum47Values[] = {"Normal", "PageBreakPreview", "PageLayout"};
// Sum is 8 in this list and 1 in kXrdEnum52Values, which names many of the same functions.
inline constexpr std::string_view kXrdEnum48Values[] = {"Average", "Count", "CountNums", "Max", "Min", "Product", "StdDev", "StdDevp", "Sum", "Var", "Varp"};
inline constexpr std::string_view kXrdEnum49Values[] = {"None", "Whole", "Decimal", "List", "Date", "Time", "TextLength", "Custom"};
inline constexpr std::string_view kXrdEnum50Values[] = {"Default", "Portrait", "Landscape"};
// This list and the two after it keep lower-case first letters in many names. Lookup ignores that,
// but code that writes Values out would see the difference.
inline constexpr std::string_view kXrdEnum51Values[] = {"worksheet", "xml", "queryTable"};
inline constexpr std::string_view kXrdEnum52Values[] = {"none", "sum", "min", "max", "average", "count", "countNums", "stdDev", "var", "custom"};
inline constexpr std::string_view kXrdEnum53Values[] = {"string", "normalizedString", "token", "byte", "unsignedByte", "base64Binary", "hexBinary", "integer", "positiveInteger", "negativeInteger", "nonPositiveInteger", "nonNegativeInteger", "int", "unsignedInt", "long", "unsignedLong", "short", "unsignedShort", "decimal", "float", "double", "boolean", "time", "dateTime", "duration", "date", "gMonth", "gYear", "gYearMonth", "gDay", "gMonthDay", "Name", "QName", "NCName", "anyURI", "language", "ID", "IDREF", "IDREFS", "ENTITY", "ENTITIES", "NOTATION", "NMTOKEN", "NMTOKENS", "anyType"};

// The row order has to agree with TXrdEnumKind: xeCellFormulaType is 34, so kXrdEnum35Values must
// stay at that row. Adding a new enumeration at the end leaves the existing indexes alone. The
// table stands after the arrays because it takes their addresses.
inline constexpr TXrdEnumDef kXrdEnums[] = {
    {"stuv", kXrdEnum01Values, 5},
    {"stvar", kXrdEnum02Values, 3},
    {"stva", kXrdEnum03Values, 5},
    {"stbs", kXrdEnum04Values, 14},
    {"stpt", kXrdEnum05Values, 19},
    {"stfs", kXrdEnum06Values, 3},
    {"stgt", kXrdEnum07Values, 2},
    {"sttst", kXrdEnum08Values, 28},
    {"stha", kXrdEnum09Values, 8},
    {"stpa", kXrdEnum10Values, 4},
    {"stpt", kXrdEnum11Values, 4},
    {"stdtg", kXrdEnum12Values, 6},
    {"stsm", kXrdEnum13Values, 3},
    {"stct", kXrdEnum14Values, 13},
    {"stsb", kXrdEnum15Values, 4},
    {"stist", kXrdEnum16Values, 17},
    {"stdft", kXrdEnum17Values, 35},
    {"stfo", kXrdEnum18Values, 6},
    {"sta", kXrdEnum19Values, 4},
    {"stpat", kXrdEnum20Values, 7},
    {"stv", kXrdEnum21Values, 3},
    {"stcm", kXrdEnum22Values, 3},
    {"stul", kXrdEnum23Values, 3},
    {"sttss", kXrdEnum24Values, 11},
    {"stc", kXrdEnum25Values, 3},
    {"sto", kXrdEnum26Values, 3},
    {"ststs", kXrdEnum27Values, 3},
    {"strm", kXrdEnum28Values, 2},
    {"stss", kXrdEnum29Values, 3},
    {"stda", kXrdEnum30Values, 2},
    {"stct", kXrdEnum31Values, 6},
    {"stpo", kXrdEnum32Values, 2},
    {"stct", kXrdEnum33Values, 7},
    {"stps", kXrdEnum34Values, 3},
    {"stcft", kXrdEnum35Values, 4},
    {"stcc", kXrdEnum36Values, 3},
    {"stdvo", kXrdEnum37Values, 8},
    {"stct", kXrdEnum38Values, 18},
    {"stpe", kXrdEnum39Values, 4},
    {"stou", kXrdEnum40Values, 2},
    {"stwst", kXrdEnum41Values, 8},
    {"stdves", kXrdEnum42Values, 3},
    {"sttp", kXrdEnum43Values, 10},
    {"stp", kXrdEnum44Values, 4},
    {"stcfo", kXrdEnum45Values, 12},
    {"stdvim", kXrdEnum46Values, 11},
    {"stsvt", kXrdEnum47Values, 3},
    {"stdcf", kXrdEnum48Values, 11},
    {"stdvt", kXrdEnum49Values, 8},
    {"sto", kXrdEnum50Values, 3},
    {"sttt", kXrdEnum51Values, 3},
    {"sttrf", kXrdEnum52Values, 10},
    {"stxdt", kXrdEnum53Values, 45},
};
