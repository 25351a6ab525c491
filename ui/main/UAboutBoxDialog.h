#pragma once
// The about box. TAboutBoxDialog holds what it shows (ProductName, Copyright, Comments,
// HyperType, URL) and Execute shows the form TAboutBox modally:
//   ProductName + " (" + the architecture the program was built for + ")", the version label
//   (UVersionLabel.h), Copyright, the link line (a THyperLink: HyperType "Homepage:" opens URL,
//   "Support:" opens "mailto:" + URL; hidden while URL is empty) and Comments.
// Object names: AboutBox, ProgramIcon, ProductName, VersionLabel1, Copyright, HyperType,
// HyperLink1, Comments, OKButton.
#include "ui/UHyperLink.h"

#include <QDialog>
#include <QString>

class QLabel;
class TVersionLabel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProgramIcon;
    QLabel* ProductName;
    TVersionLabel* VersionLabel1;
    QLabel* Copyright;
    QLabel* HyperType;
    THyperLink* HyperLink1;
    QLabel* Comments;
};

class TAboutBoxDialog {
public:
    QString ProductName;
    QString Copyright;
    QString Comments;
    QString HyperType;
    QString URL;

    // The form filled from the properties, not shown (the gallery renders it).
    TAboutBox* NewForm(QWidget* parent) const;
    // Shows the form modally over parent.
    bool Execute(QWidget* parent);
};
