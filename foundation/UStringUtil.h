#pragma once
// Text helpers shared by the whole program. Comparisons are case-sensitive; positions and
// lengths count UTF-16 code units.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// Clears the list, trims the text (blanks and control characters at both ends), then adds
// the part before each occurrence of the delimiter, removing that part and the delimiter's
// first character, and finally the rest (also when empty). An empty text gives one empty item.
void SplitToList(const QString& text, const QString& delimiter, QStringList& list);
// Removes one pair of enclosing quote characters (doubled quotes inside become single), then
// an unmatched leading or trailing quote; two quotes alone become the empty text.
QString DequoteText(const QString& text, QChar quote);
// DequoteText on every line of the list, in place.
void DequoteLines(QStringList& list, QChar quote);
// Two upper-case hexadecimal digits per byte, no separator.
QString BytesToHexText(const QByteArray& bytes);
// The text after the first occurrence of the marker; empty when it is missing or empty.
QString TextAfter(const QString& text, const QString& marker);
// The text before the first occurrence of the marker; empty when it is missing.
QString TextBefore(const QString& text, const QString& marker);
// TextBefore(TextAfter(text, startMarker), endMarker).
QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker);
// The text without its last n characters; empty when n is at least its length.
QString DeleteLastChars(const QString& text, int n);
// The text without one trailing occurrence of the character.
QString ExcludeTrailingChar(const QString& text, QChar c);
// Blanks and control characters (up to U+0020) removed at both ends / at the end.
QString TrimBlanks(const QString& text);
QString TrimRightBlanks(const QString& text);
// Text to Boolean: "True"/"False" in any case, or a number (non-zero is true); anything else
// gives the default.
bool StrToBoolDef(const QString& text, bool defaultValue);
