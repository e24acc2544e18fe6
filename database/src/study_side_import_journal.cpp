// The journal of the start's import: its reader and its writer.

#include "study_side_import_journal.h"

#include <QByteArray>
#include <QList>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The first line of every journal; one with another first line is refused as of another version.
constexpr std::string_view kJournalHeader = "zave-side-data-import 1";
constexpr qsizetype kJournalLongestText = 4096;  // a reason, a patient's name, a date
constexpr qsizetype kJournalLongestPath = 4096;  // PATH_MAX
constexpr qsizetype kJournalLongestMark = 64;

QByteArray JournalField(const QString& text)
{
    // Percent-encoding leaves only letters, digits and -._~ as they are, so no field holds a space
    // or newline, which separate fields and lines.
    return text.toUtf8().toPercentEncoding();
}

// A path as its bytes are: a name need not be UTF-8.
QByteArray JournalField(const fs::path& path)
{
    return QByteArray::fromStdString(path.string()).toPercentEncoding();
}

QByteArray JournalField(int number)
{
    return QByteArray::number(number);
}

bool IsJournalDigest(const QString& text)
{
    // Exactly 64 lowercase hex digits; uppercase ones are refused.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

bool IsJournalMark(const QString& text)
{
    // The same characters IsMark allows, counted in UTF-16 units; empty is refused.
    return !text.isEmpty() && text.size() <= kJournalLongestMark && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
    });
}

// Reads the fields of one line; every read records the first thing wrong.
class CJournalFields {
public:
    // Keeps a reference to parts, which must outlive it, and writes the first fault through wrong,
    // which must not be null.
    CJournalFields(const QList<QByteArray>& parts, QString* wrong) : m_parts(parts), m_wrong(wrong) {}

    QString Text(qsizetype index, qsizetype longest = kJournalLongestText)
    {
        const QByteArray encoded = m_parts.value(index);
        // Each byte takes at most three encoded characters, so longest 16 allows 48; a missing
        // field reads as empty text with no fault.
        if (encoded.size() > longest * 3)
            return Wrong(QStringLiteral("a field is too long"));
        const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
        const QString text = QString::fromUtf8(bytes);
        // Invalid UTF-8 does not survive the round trip through QString, so bytes that are not
        // text are refused, as is a NUL.
        if (text.toUtf8() != bytes || text.contains(QChar(u'\0')))
            return Wrong(QStringLiteral("a field is not text"));
        return text;
    }
    fs::path Path(qsizetype index)
    {
        const QByteArray encoded = m_parts.value(index);
        const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
        if (encoded.size() > kJournalLongestPath * 3 || bytes.contains('\0')) {
            Wrong(QStringLiteral("a path is not one"));
            return {};
        }
        const fs::path path = bytes.toStdString();
        // A missing field gives an empty path, which is not absolute, so it is refused here.
        if (!path.is_absolute() || !path.has_filename())
            Wrong(QStringLiteral("a path is not a file's full path"));
        return path;
    }
    StudySideKind Kind(qsizetype index)
    {
        const std::optional<StudySideKind> kind = StudySideKindNamed(Text(index, 16));
        if (!kind)
            Wrong(QStringLiteral("a kind is unknown"));
        // An unknown kind still returns Findings; the fault recorded makes the whole journal
        // refused.
        return kind.value_or(StudySideKind::Findings);
    }
    int Id(qsizetype index)
    {
        bool number = false;
        const int id = Text(index, 16).toInt(&number);
        // "0", "-3" and "x" are refused, and so is a number past int's range, which toInt fails.
        if (!number || id <= 0)
            Wrong(QStringLiteral("a study id is no positive number"));
        return id;
    }
    QString Digest(qsizetype index)
    {
        QString digest = Text(index, 64);
        if (!IsJournalDigest(digest))
            return Wrong(QStringLiteral("a digest is not one"));
        return digest;
    }
    // A kind's version: a mark, or an earlier version's digest; empty for none.
    QString Version(qsizetype index)
    {
        QString version = Text(index, kJournalLongestMark);
        // Empty is allowed, for no version, unlike Mark, which requires one.
        if (!version.isEmpty() && !IsJournalMark(version))
            return Wrong(QStringLiteral("a version is not one"));
        return version;
    }
    QString Mark(qsizetype index)
    {
        QString mark = Text(index, kJournalLongestMark);
        if (!IsJournalMark(mark))
            return Wrong(QStringLiteral("a study mark is not one"));
        return mark;
    }

private:
    QString Wrong(const QString& why)
    {
        // Only the first fault is kept; each later read still returns its value or empty text.
        if (m_wrong->isEmpty())
            *m_wrong = why;
        return QString();
    }

    const QList<QByteArray>& m_parts;
    QString* m_wrong;
};

}  // namespace

std::string EncodeSideImportJournal(const TSideImportJournal& journal)
{
    // Lines follow the header in a fixed order: moves and findings kept aside, files taken in,
    // copies, then kinds to forget.
    QByteArray text = QByteArray(kJournalHeader.data(), qsizetype(kJournalHeader.size())) + '\n';
    auto line = [&text](std::initializer_list<QByteArray> fields) {
        text += QList<QByteArray>(fields).join(' ') + '\n';
    };
    for (const TPlannedMove& move : journal.moves) {
        if (move.findingsAside)
            line({"aside", JournalField(move.from), JournalField(move.to), JournalField(move.aside.studyId), JournalField(move.aside.patient),
                  JournalField(move.aside.date)});
        else
            line({"move", JournalField(StudySideKindName(move.kind)), JournalField(move.from), JournalField(move.to), JournalField(move.why)});
    }
    for (const TPlannedRemoval& removal : journal.removals)
        line({"taken", JournalField(StudySideKindName(removal.kind)), JournalField(removal.studyId),
              JournalField(removal.studyMark), JournalField(removal.digest), JournalField(removal.path),
              removal.fileStays ? "record" : "file"});
    for (const TPlannedCopy& copy : journal.copies)
        line({"copy", JournalField(StudySideKindName(copy.kind)), JournalField(copy.studyId), JournalField(copy.studyMark),
              JournalField(copy.digest), JournalField(copy.version), JournalField(copy.path)});
    // A forget of study 42 is written as "forget", the kind's name and "42"; every field but the
    // first word is encoded.
    for (const auto& [kind, studyId] : journal.forget)
        line({"forget", JournalField(StudySideKindName(kind)), JournalField(studyId)});
    return text.toStdString();
}

std::optional<TSideImportJournal> DecodeSideImportJournal(std::string_view bytes, QString* why)
{
    auto refuse = [why](const QString& text) -> std::optional<TSideImportJournal> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (bytes.size() > kLongestSideImportJournal)
        return refuse(QStringLiteral("it is larger than any journal this version writes"));
    // Written whole and atomically: a journal that does not end its last line is not one.
    if (bytes.empty() || bytes.back() != '\n')
        return refuse(QStringLiteral("it does not end as a journal ends"));
    // The final newline is dropped before splitting, so the last line gives no empty part; an
    // empty line elsewhere splits into one empty word and is refused.
    QList<QByteArray> lines = QByteArray(bytes.data(), qsizetype(bytes.size() - 1)).split('\n');
    if (lines.front() != QByteArray(kJournalHeader.data(), qsizetype(kJournalHeader.size())))
        return refuse(QStringLiteral("it is not a journal of this version"));
    TSideImportJournal journal;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QList<QByteArray> parts = lines[n].split(' ');
        QString wrong;
        CJournalFields fields(parts, &wrong);
        const QByteArray& type = parts.front();
        // Counts include the type word: a move line is "move" and four fields, an aside line five,
        // taken and copy six, forget two.
        const qsizetype expected = type == "move"     ? 5
                                   : type == "aside"  ? 6
                                   : type == "taken"  ? 7
                                   : type == "copy"   ? 7
                                   : type == "forget" ? 3
                                                      : 0;
        // A copy line of an earlier version adds the order of its version, which tells nothing now.
        if (expected == 0 || (parts.size() != expected && !(type == "copy" && parts.size() == expected + 1))) {
            wrong = QStringLiteral("it is not a line of a journal");
        } else if (type == "forget") {
            journal.forget.emplace_back(fields.Kind(1), fields.Id(2));
        } else if (type == "taken") {
            TPlannedRemoval removal;
            removal.kind = fields.Kind(1);
            removal.studyId = fields.Id(2);
            removal.studyMark = fields.Mark(3);
            removal.digest = fields.Digest(4);
            removal.path = fields.Path(5);
            // Anything but "record" clears fileStays; a word other than "file" is refused as well.
            removal.fileStays = parts[6] == "record";
            if (!removal.fileStays && parts[6] != "file" && wrong.isEmpty())
                wrong = QStringLiteral("a file taken in is neither removed nor kept");
            journal.removals.push_back(std::move(removal));
        } else if (type == "copy") {
            TPlannedCopy copy;
            copy.kind = fields.Kind(1);
            copy.studyId = fields.Id(2);
            copy.studyMark = fields.Mark(3);
            copy.digest = fields.Digest(4);
            copy.version = fields.Version(5);
            copy.path = fields.Path(6);
            // An eighth field must be a non-negative number; its value is not kept.
            if (parts.size() > 7) {
                bool number = false;
                if (parts[7].toLongLong(&number) < 0 || !number) {
                    if (wrong.isEmpty())
                        wrong = QStringLiteral("an order is not one");
                }
            }
            journal.copies.push_back(std::move(copy));
        } else {
            TPlannedMove move;
            move.findingsAside = type == "aside";
            // A move line has its kind in field 1, so its paths start one field later than an
            // aside line's.
            const qsizetype first = move.findingsAside ? 1 : 2;
            if (!move.findingsAside)
                move.kind = fields.Kind(1);
            move.from = fields.Path(first);
            move.to = fields.Path(first + 1);
            if (move.findingsAside) {
                move.aside.studyId = fields.Id(3);
                move.aside.patient = fields.Text(4);
                move.aside.date = fields.Text(5);
                // A finding kept aside is kept at the move's destination.
                move.aside.keptAs = move.to;
            } else {
                move.why = fields.Text(4);
            }
            journal.moves.push_back(std::move(move));
        }
        if (!wrong.isEmpty())
            return refuse(QStringLiteral("line %1: %2").arg(n + 1).arg(wrong));
    }
    return journal;
}
