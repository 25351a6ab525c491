/*
 * Decides whether a download may replace what is at a name, by comparing its present state with
 * the one recorded when it was allowed. Allow records a state, and Check looks it up.
 */
#include "engine/wizard/UDownloadTarget.h"

#include "foundation/UWriteTarget.h"

#include <QFileInfo>

TDownloadTarget::TState TDownloadTarget::StateAt(const QString& fileName)
{
    const NameAt at = nameAt(fileName);
    TState state;
    state.Kind = at.kind;
    // A link is told apart by its target text, a file by its version; the other kinds carry
    // neither.
    if (at.kind == NameAt::Kind::SymLink)
        state.LinkTarget = at.linkTarget;
    else if (at.kind == NameAt::Kind::File)
        state.Version = fileVersion(fileName);
    return state;
}

QString TDownloadTarget::Key(const QString& fileName)
{
    // Relative and absolute spellings of one path share an entry.
    return QFileInfo(fileName).absoluteFilePath();
}

TDownloadTarget::TCheck TDownloadTarget::Check(const QString& fileName) const
{
    const TWriteTarget target = TWriteTarget::Of(QStringLiteral("File"), fileName);
    if (!target.Refusal().isEmpty())
        return {target.Refusal(), QString()};
    if (target.kind() == TWriteTarget::Kind::New)
        return {};
    const QString key = Key(fileName);
    const TState now = StateAt(fileName);
    for (const auto& [name, state] : m_allowed)
        if (name == key && state == now)
            return {};
    return {QString(), target.Question()};
}

void TDownloadTarget::Allow(const QString& fileName)
{
    const QString key = Key(fileName);
    // The old entry goes first, so a name has at most one, and none if neither file nor link is
    // there now.
    m_allowed.removeIf([&key](const auto& allowed) { return allowed.first == key; });
    const TState now = StateAt(fileName);
    if (now.Kind == NameAt::Kind::File || now.Kind == NameAt::Kind::SymLink)
        m_allowed.append({key, now});
}

void TDownloadTarget::AllowFile(const QString& fileName)
{
    if (nameAt(fileName).kind == NameAt::Kind::File)
        Allow(fileName);
}
