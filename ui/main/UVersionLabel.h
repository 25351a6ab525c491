#pragma once
// A label that shows the version of the program: Mask (four "%s" places, by default
// "Version %s.%s (Release %s Build %s)") filled with the four dotted parts of the file
// version of FileName, "x" for a part that is missing. FileName always becomes the running
// executable's path (the label reports the program's own file), whose version is the
// compiled-in one; a file without one reads "Version x.x (Release x Build x)".
#include <QLabel>

class TVersionLabel : public QLabel {
    Q_OBJECT
public:
    static QString DefaultMask() { return QStringLiteral("Version %s.%s (Release %s Build %s)"); }

    explicit TVersionLabel(QWidget* parent = nullptr);

    const QString& FileName() const { return m_fileName; }
    const QString& Mask() const { return m_mask; }
    // When the name differs without regard to case: the executable's path, then UpdateCaption.
    void SetFileName(const QString& fileName);
    void SetMask(const QString& mask);
    void UpdateCaption();

    // The mask with the parts of the dotted version text ("1.2.3.4" ->
    // "Version 1.2 (Release 3 Build 4)").
    static QString FormatCaption(const QString& mask, const QString& versionText);

private:
    QString m_fileName;
    QString m_mask;
};
