#pragma once
// Ini files with the private-profile rules that the program's files were written under:
//  - section and key names are compared without regard to case, blanks around names and
//    values are dropped, the first of duplicate sections (and keys) wins;
//  - a value is split from its key at the first "="; one pair of matching enclosing quotes
//    (double or single) is dropped on read, nothing else is unescaped;
//  - lines starting with ";" are comments; CR LF and LF line ends are both read;
//  - input with a UTF-8 or UTF-16 byte-order mark reads, as does UTF-8 without one
//    (Windows-1252 when the bytes are not UTF-8); files are written as UTF-8;
//  - a missing or unreadable file reads as empty;
//  - a write changes one line in place (or adds the key at the end of its section, or the
//    section at the end of the file) and keeps every other line, comment and key as it was.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

// The text of one ini file, kept line by line so that a rewrite touches only what changes.
class IniDocument {
public:
    IniDocument() = default;

    // Decodes the bytes of a file (see the header comment for the charsets).
    static IniDocument fromBytes(const QByteArray& bytes);
    // UTF-8 (with a mark when the source had a UTF-8 mark), line ends as the source had
    // them (CR LF for a new document), a line end after the last line.
    QByteArray toBytes() const;

    bool isEmpty() const { return m_lines.isEmpty(); }

    // The value as read: trimmed, one pair of enclosing quotes dropped; nullopt when the
    // section or the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    bool hasSection(const QString& section) const;
    // Section names in file order, each once, in the spelling of its first occurrence.
    QStringList sections() const;
    // Key names of the section (its first occurrence), each once, in file order.
    QStringList keys(const QString& section) const;

    // Replaces the key's line in place, or adds the key after the last key of the section,
    // or adds the section (and key) at the end. Names and values must hold no line breaks.
    void setValue(const QString& section, const QString& key, const QString& value);
    // Adds an empty section at the end when the section is missing.
    void ensureSection(const QString& section);
    // Removes the key's line(s) from the first occurrence of the section. True when found.
    bool removeKey(const QString& section, const QString& key);
    // Removes every occurrence of the section with all its lines. True when found.
    bool removeSection(const QString& section);

    // Raises Exception when the names or the value cannot be written as one ini line.
    static void checkWritable(const QString& section, const QString& key, const QString& value);

private:
    enum class Kind : unsigned char { Other, Blank, Comment, Section, Key };
    struct Line {
        Kind kind = Kind::Other;
        QString name;   // section or key name, trimmed
        int valueFrom = 0; // key lines: start of the value in text (before trimming)
    };
    struct SectionInfo {
        int header = -1;                 // line of the first "[name]"
        int end = -1;                    // one past its last line
        QHash<QString, int> keys;        // folded key -> first line
    };

    void reindex();
    static Line classify(const QString& text);
    const SectionInfo* find(const QString& section) const;

    QStringList m_lines;      // the lines as in the file, without line ends
    std::vector<Line> m_info; // one per line
    QHash<QString, SectionInfo> m_sections; // folded name -> first occurrence
    QStringList m_sectionOrder;              // names in first-occurrence order
    QString m_eol = QStringLiteral("\r\n");
    bool m_utf8Bom = false;
};

// One ini file on disk, read again whenever it may have changed. Reads never raise; writes
// raise EInOutError ("Unable to write to <file>: <reason>"), and Exception for a name or
// value that cannot be one ini line (a line break, "=" in a key, "]" in a section name).
// An object keeps a cache of the file's text: use one object per thread.
class TIniFile {
public:
    explicit TIniFile(const QString& fileName);
    virtual ~TIniFile() = default;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return m_fileName; }

    virtual QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal with "$" or "0x"; the default when the text is not a 32-bit integer.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    void ReadSections(QStringList& sections) const;
    QStringList ReadSections() const;
    // The key names of the section.
    void ReadSection(const QString& section, QStringList& keys) const;
    QStringList ReadSection(const QString& section) const;
    // "key=value" lines of the section (values as ReadString gives them).
    void ReadSectionValues(const QString& section, QStringList& lines) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    // Writes "1" or "0".
    void WriteBool(const QString& section, const QString& key, bool value);
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);
    // Writes go to disk at once; kept for callers that flush.
    void UpdateFile() {}

    // Permission bits for a file that a write creates (default 0666 less the umask).
    // Existing files keep their own bits.
    void setCreateMode(mode_t mode) { m_createMode = mode; }

    // Reads a file as a document; a missing or unreadable file gives an empty one.
    static IniDocument loadDocument(const QString& fileName);
    // Writes the document through a temporary file in the same folder that then replaces
    // the file (the file's permission bits kept; createMode for a new file, or for every
    // file when forceMode is set). With sync the data reaches the disk before the rename.
    static void saveDocument(const QString& fileName, const IniDocument& document, mode_t createMode,
                             bool forceMode = false, bool sync = false);

protected:
    // The current text of the file (cached while the file is unchanged on disk).
    const IniDocument& document() const;

private:
    struct FileStamp {
        bool exists = false;
        qint64 size = -1, inode = -1, mtimeNs = -1, ctimeNs = -1;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& fileName);
    void modify(const std::function<bool(IniDocument&)>& change);

    QString m_fileName;
    mode_t m_createMode = 0666;
    mutable IniDocument m_cache;
    mutable FileStamp m_cacheStamp;
    mutable bool m_cacheValid = false;
    mutable bool m_cacheTrusted = false; // the file was old enough when read
};
