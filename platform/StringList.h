#pragma once
// A list of text lines that can also be read as name=value pairs: the first "=" of a line
// separates the name from the value; names are compared without regard to case.
#include <QStringList>

class TStringList : public QStringList {
public:
    using QStringList::QStringList;
    TStringList() = default;
    TStringList(const QStringList& other) : QStringList(other) {}

    // Index of the first line whose name is `name`; -1 when there is none.
    qsizetype IndexOfName(const QString& name) const;
    // The value of the first line named `name`; '' when there is none.
    QString Value(const QString& name) const;
    // Replaces the value of the line named `name`, or appends "name=value"; an empty value
    // removes the line.
    void SetValue(const QString& name, const QString& value);
    // The name / value of line i (the whole line is the name when it holds no "=").
    QString NameAt(qsizetype i) const;
    QString ValueAt(qsizetype i) const;
    // Lines joined, each followed by CR LF.
    QString Text() const;
};
