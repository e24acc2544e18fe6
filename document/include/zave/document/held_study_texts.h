#pragma once
// The texts the study document tells of the study it holds against the database and of its
// working copies: ids of the language libraries' strings, which CMervaneDoc takes as its own.

#include "zave/wintypes.h"

struct HeldStudyTexts {
    // "The database no longer holds study %d (%s) ...": %d the study, %s its patient and date; then
    // that a save stores it again (6930).
    static constexpr UINT kStudyNoLongerStoredText = 6891;
    static constexpr UINT kStudyNoLongerStoredSaveText = 6930;
    // The same where another workstation stored the study again, under the number %d (6938), and
    // what a save then does (6939): StoredElsewhereText.
    static constexpr UINT kStudyStoredElsewhereText = 6938;
    static constexpr UINT kStudyStoredElsewhereSaveText = 6939;
    // "Study %d (%s) was deleted at another workstation on %s." (6971), or "... at this workstation
    // ..." (6973): %d the study, %s its patient and date, then when; then that its save asks first
    // (6972), or, for a question, whether to store it again (6974).
    static constexpr UINT kStudyDeletedElsewhereText = 6971;
    static constexpr UINT kStudyDeletedSaveText = 6972;
    static constexpr UINT kStudyDeletedHereText = 6973;
    static constexpr UINT kStoreDeletedAgainQuestion = 6974;
    // The going's question where the database lacks the values held here (kSaveBeforeReplacingText
    // says that No keeps the study as last saved).
    static constexpr UINT kSaveHeldBeforeReplacingText = 6937;
    // "... put back ...: for study %d (%s) it holds earlier values than this workstation:\n%s", %s
    // the values, one a line (kValueLineText); then what a save does (6931).
    static constexpr UINT kValuesWentBackText = 6892;
    static constexpr UINT kValuesWentBackSaveText = 6931;
    // The database holds another version than this workstation's, and a print shows the values
    // held here: changed here since another workstation stored its own (6893, then what a save
    // does, 6932), or as held, where the stored ones could not be taken or are not known to be the
    // later ones (6894, then 6933). %d the study, %s its patient and date, %s the values.
    static constexpr UINT kPrintShowsHeldText = 6893;
    static constexpr UINT kPrintShowsHeldSaveText = 6932;
    static constexpr UINT kPrintShowsReadText = 6894;
    static constexpr UINT kPrintShowsReadOpenText = 6933;
    // A line of either where another workstation stored a later version of the marks or the
    // measured beats the print shows as held here: %s the part.
    static constexpr UINT kSideLaterLineText = 6944;
    // The same where the values are the same: "... a later version of %s of study %d (%s) ...".
    static constexpr UINT kSideLaterAloneText = 6990;
    // No to measured beats both changed, where the database's cannot be read: %d the study, %s why.
    static constexpr UINT kTakenBeatsUnreadText = 6991;
    // Patient Information on a patient the database lost: %s the patient.
    static constexpr UINT kPatientNotStoredText = 6945;
    // "%s: %s here, %s in the database", and "%s: not the same here as in the database" for a long
    // text; a stage's value is named "%s, %s" (the stage, the value).
    static constexpr UINT kValueLineText = 6895;
    static constexpr UINT kValueDiffersText = 6898;
    // In the place of the values, where those the database keeps could not be read.
    static constexpr UINT kValuesUnreadText = 6929;
    static constexpr UINT kStageValueText = 6896;
    // What a save stored again with a study stored anew: its patient (%s), no longer in the database.
    static constexpr UINT kPatientStoredAgainText = 6922;
    // A save that wrote nothing, nothing changed here, where the database keeps other values
    // another workstation stored since they were read here (6942: %d the study, %s its patient and
    // date, %s the values), then 6943. Otherwise it says "Data saved correctly", as any save.
    static constexpr UINT kNothingChangedHereText = 6942;
    static constexpr UINT kOpenAgainToSeeText = 6943;
    // The question before a save stores values another workstation stored that were changed here
    // too: the values (6941, one a line: 6940), then what else both changed (6951) and what Yes,
    // No (6950), either (6952) and Cancel (6953) do.
    static constexpr UINT kValueAgainstOtherText = 6940;
    // The save format's line, with what each answer keeps of the recording (7040: the line's three
    // texts, then Yes's and No's, zave::study_values::RecordingKeptByAnswers).
    static constexpr UINT kFormatAgainstOtherText = 7040;
    static constexpr UINT kValuesChangedOnBothText = 6941;
    static constexpr UINT kBothChangedAnswersText = 6950;
    static constexpr UINT kPartsChangedOnBothText = 6951;
    static constexpr UINT kBothChangedEitherWayText = 6952;
    static constexpr UINT kBothChangedCancelText = 6953;
    // At a print, whether the marks or measured beats are later there could not be read (6954: %d
    // the study, %s the database's words).
    static constexpr UINT kSideLaterUnreadText = 6954;
    // The version saved here lost to a put-back and another workstation's stored since (6888: %s
    // the part, %d the study), what is kept (6889); the database that cannot be read (6890: %s
    // the part, %d the study, %s why).
    static constexpr UINT kValuesLostOtherStoredText = 6888;
    static constexpr UINT kValuesBothKeptText = 6889;
    static constexpr UINT kValuesNotCheckedText = 6890;
    // The version of the values read here, another workstation's, lost to a put-back (6934: %d the
    // study, %s its patient and date, %s the values), then what a save does (6935).
    static constexpr UINT kValuesShownLostText = 6934;
    static constexpr UINT kValuesShownLostSaveText = 6935;
    // A part of what the study keeps beside its rows that the database does not keep as this
    // workstation holds it, met by a print: %s the part, %d the study, %s its patient and date.
    static constexpr UINT kSideHeldNotStoredText = 6923;
    // A working copy a store met with could not store now: %s what and why (6924); why, where the
    // study's row is gone (6925).
    static constexpr UINT kCopyLeftForSaveText = 6924;
    static constexpr UINT kStudyNotInDatabaseReason = 6925;
    // "Since this study was opened here, another workstation changed %s ...", then the question
    // "Replace ...?" (6702); %s names the parts (6750 to 6754, joined with 6755).
    static constexpr UINT kReplaceOtherVersionText = 6701;
    static constexpr UINT kReplaceOtherVersionQuestion = 6702;
    static constexpr UINT kStudyValuesPartText = 6750;
    static constexpr UINT kFindingsPartText = 6751;
    static constexpr UINT kMarksPartText = 6752;
    static constexpr UINT kMeasurementsPartText = 6753;
    static constexpr UINT kLatePotentialsPartText = 6754;
    static constexpr UINT kPartsJoinedText = 6755;  // "%s and %s"
    // The findings of study %d were stored on another workstation while the report editor was open
    // here (6703), or before it opened while this workstation's copy held changes (6756); then where
    // the lines written here went (6757).
    static constexpr UINT kFindingsTheirsKeptText = 6703;
    static constexpr UINT kFindingsTheirsBeforeEditorText = 6756;
    static constexpr UINT kFindingsReportShowsTheirsText = 6766;
    static constexpr UINT kFindingsOursKeptInText = 6757;       // %s where ours went
    static constexpr UINT kLatePotentialsTheirsKeptText = 6704;
    static constexpr UINT kOursKeptInText = 6714;               // %s where ours went
    static constexpr UINT kFindingsNotStoredText = 6705;        // %s why
    static constexpr UINT kLatePotentialsNotStoredText = 6706;  // %s why
    // "... of study %d could not be stored.", then why (6459, 6715; or the deletion, 6971 ...).
    static constexpr UINT kFindingsNotOursText = 6707;
    static constexpr UINT kLatePotentialsNotOursText = 6708;
    static constexpr UINT kStoredAnewWithThemText = 6715;
    static constexpr UINT kSideDataUnreadText = 6709;           // %s why
    static constexpr UINT kSideFileNotWrittenText = 6604;       // "... %s was not written: %s"
    static constexpr UINT kNotImportedText = 6712;              // %d files, %s folder
    static constexpr UINT kImportFailedText = 6717;             // %s why
    static constexpr UINT kCopyNotStoredText = 6718;            // %s what could not be read, and why
    // %s part, %d study: the database was brought back from an older copy; ours is stored again.
    static constexpr UINT kDatabaseOlderText = 6758;
    // The same where this workstation only showed that version (another workstation wrote it).
    static constexpr UINT kDatabaseOlderThanShownText = 6822;
    // %s part, %d study: a copy with changes the database did not keep, stored now.
    static constexpr UINT kCopyTakenInText = 6759;
    // %s part, %d study, %s the study: a copy not known to be the study's (6760), or one both
    // workstations changed (6761); then where it was kept aside (6767, %s).
    static constexpr UINT kCopyNotTheStudysText = 6760;
    static constexpr UINT kCopyBothChangedText = 6761;
    static constexpr UINT kCopyKeptAsideText = 6767;
    // After 6760 and 6767, once, where the book's line of the copy was written by another
    // workstation's book: %s this workstation's book (6830), then what such a line shows (6832).
    static constexpr UINT kBookOfAnotherText = 6830;
    static constexpr UINT kBookOfAnotherWhyText = 6832;
    // %s part, %d study, %s the study: the database keeps another version than this
    // workstation's, and which was written last cannot be told (it was brought back from an older
    // copy that lost this workstation's, and another workstation stored since); then where this
    // workstation's was kept aside (6767, or 6766 and 6757 after the editor's end).
    static constexpr UINT kCopyApartText = 6774;
    // The same of a version this workstation only held (another workstation wrote it, and it was
    // not changed here); then where the copy was kept aside (6821, %s).
    static constexpr UINT kCopyHeldApartText = 6820;
    static constexpr UINT kCopyHeldKeptAsideText = 6821;
    // %s why, %s the working copy: this workstation's copy could not be kept aside and still holds
    // what was written here, which this workstation shows; its next save asks.
    static constexpr UINT kCopyNotKeptAsideText = 6775;
    // %d study, %s the study, %s part, %s where: a copy this workstation was keeping aside when it
    // stopped, kept at the next start.
    static constexpr UINT kAsideLeftoverText = 6776;
    static constexpr UINT kCopyNotCheckedText = 6762;           // %s part, %s why
    // The analysis of a study that gave way: %d study, %s the study, then %s why (6763, followed
    // by 6768) or what became of it (6764, 6765, followed by 6769 with where it was kept).
    static constexpr UINT kAnalysisNotStoredText = 6763;
    static constexpr UINT kAnalysisNotOursText = 6764;
    static constexpr UINT kAnalysisTheirsKeptText = 6765;
    static constexpr UINT kAnalysisStaysText = 6768;
    static constexpr UINT kAnalysisKeptInText = 6769;
    // PROCESS, before this workstation's folders are taken in, on the study's late-potential
    // folder recorded for another study: %d and %s this study, %d and %s that study (6791); for
    // a study this database does not hold, %d and %s this study (6792); for one it cannot tell
    // (its mark on several rows, or not read), the same (6799). Then where it was kept, %s, and
    // what the next start does with it: gives it to that study, %d (6793); moves it with what
    // it cannot take in (6794); one or the other (6798). Then, for PROCESS, that the analysis
    // runs on the files the database keeps, %d this study (6795), or that there is no recording
    // to run on (PtvRecording::NoRecordingText); or why it did not start, %d this study, %s why
    // (6797).
    static constexpr UINT kPtvRecordedForText = 6791;
    static constexpr UINT kPtvRecordedForNoStudyText = 6792;
    static constexpr UINT kPtvRecordedForAnotherText = 6799;
    static constexpr UINT kPtvGoesToItsStudyText = 6793;
    static constexpr UINT kPtvGoesApartText = 6794;
    static constexpr UINT kPtvGoesToItsStudyOrApartText = 6798;
    static constexpr UINT kPtvRunsOnStoredText = 6795;
    static constexpr UINT kPtvNotStartedText = 6797;
    // What the start's import left for the next start, kept beside a study's findings, or could
    // not finish.
    static constexpr UINT kImportLeftForLaterText = 6730;       // %d files
    static constexpr UINT kFindingsKeptAsideText = 6731;        // then a line each (6732 or 6733):
    static constexpr UINT kFindingsKeptAsideLine = 6732;        // %d study, %s patient, %s date, %s file
    static constexpr UINT kFindingsKeptAsideBareLine = 6733;    // %d study, %s file
    static constexpr UINT kImportUnfinishedText = 6734;         // %s what could not be done
    static constexpr UINT kImportJournalUnreadText = 6735;      // %s the journal and why
    // At every start while the data root keeps no id of this workstation (TWorkstationIdNotKept):
    // %s the file that cannot keep it (6831), what becomes of changes not yet stored (6833), and
    // what to do (6834).
    static constexpr UINT kIdNotKeptText = 6831;
    static constexpr UINT kIdNotKeptThenText = 6833;
    static constexpr UINT kIdNotKeptMendText = 6834;
};
