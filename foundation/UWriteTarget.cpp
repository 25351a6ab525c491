/*
 * Finds out what a file name stands for and turns that into a kind, with a question to ask before
 * replacing or a refusal. Of looks at the file system and stores the outcome; Question works from
 * the stored values alone, so it describes the moment Of was called. The wording functions use
 * only their arguments.
 */
#include "foundation/UWriteTarget.h"

#include "platform/FileAccess.h"

#include <QFileInfo>

TWriteTarget TWriteTarget::Of(const QString& what, const QString& fileName)
{
    TWriteTarget target;
    target.m_what = what;
    target.m_fileName = fileName;
    const NameAt at = nameAt(fileName);
    const QString named = what + QStringLiteral(" \"") + fileName + u'"';
    switch (at.kind) {
    case NameAt::Kind::Nothing:
        target.m_kind = Kind::New;
        break;
    case NameAt::Kind::File:
        target.m_kind = Kind::File;
        break;
    // A link has a kind of its own because replacing it affects the link and not the file behind
    // it; the target is kept for the question.
    case NameAt::Kind::SymLink:
        target.m_kind = Kind::Link;
        target.m_linkTarget = at.linkTarget;
        break;
    case NameAt::Kind::Other:
        target.m_kind = Kind::NotAFile;
        // The folder test only chooses the wording; both cases are refused alike.
        target.m_refusal = named + (QFileInfo(fileName).isDir() ? QStringLiteral(" is a folder, not a file.")
                                                                : QStringLiteral(" is not a regular file."));
        break;
    case NameAt::Kind::Error:
        // When the name cannot be examined it is refused, not taken for a new file, and the reason
        // goes into the text.
        target.m_kind = Kind::NotAFile;
        target.m_refusal = QStringLiteral("Cannot look at ") + what.toLower() + QStringLiteral(" \"") + fileName +
                           QStringLiteral("\": ") + at.reason;
        break;
    }
    return target;
}

QString TWriteTarget::Question() const
{
    switch (m_kind) {
    case Kind::File:
        return ReplaceFileQuestion(m_what, m_fileName);
    case Kind::Link:
        return ReplaceLinkQuestion(m_what, m_fileName, m_linkTarget);
    case Kind::New:
    // There is nothing to ask: either nothing would be replaced, or m_refusal holds the reason. An
    // empty question is therefore no permission to write.
    case Kind::NotAFile:
        break;
    }
    return QString();
}

QString TWriteTarget::ReplaceFileQuestion(const QString& what, const QString& fileName)
{
    return what + QStringLiteral(" \"") + fileName + QStringLiteral("\" already exists.\r\nReplace it?");
}

QString TWriteTarget::ReplaceLinkQuestion(const QString& what, const QString& fileName, const QString& linkTarget)
{
    // Each name starts a line of its own: a path is never broken at one of its slashes.
    return what + QStringLiteral(" \"") + fileName + QStringLiteral("\"\r\nis a symbolic link to \"") + linkTarget +
           QStringLiteral("\".\r\nReplace the link with a new file? The file it points to is not changed.");
}

QString TWriteTarget::LinkRefusal(const QString& what, const QString& fileName, const QString& linkTarget)
{
    // Unlike the question texts this is a single line and offers no choice; it shows the link's
    // target so that the user can name that file directly.
    return what + QStringLiteral(": ") + fileName + QStringLiteral(" is a symbolic link to ") + linkTarget +
           QStringLiteral("; the run writes no file through a link: name the file itself or another one.");
}
