#pragma once
// The texts of the database dialogs: strings and template texts from the language library, by
// the ids the dialogs and their controls carry.

#include "zave/wintypes.h"

#include <QString>

#include <string>
#include <vector>

// Strings.
inline constexpr UINT kStrPatientUpdateError = 2050;
inline constexpr UINT kStrPatientInsertError = 2051;
// "Please enter the patient's birth date: ..."
inline constexpr UINT kStrPatientBirthDateMissing = 5802;
inline constexpr UINT kStrPatientInformation = 2052;
inline constexpr UINT kStrAgeYears = 2053;  // "%ld year%c"
inline constexpr UINT kStrOperatorUpdateError = 2054;
inline constexpr UINT kStrOperatorInsertError = 2055;
inline constexpr UINT kStrAttendantInformation = 2056;
inline constexpr UINT kStrAttendantIdHint = 2057;
inline constexpr UINT kStrOperatorMale = 2086;
inline constexpr UINT kStrOperatorFemale = 2087;
inline constexpr UINT kStrPatientMale = 2088;
inline constexpr UINT kStrPatientFemale = 2089;
inline constexpr UINT kStrColumnId = 2258;
inline constexpr UINT kStrColumnName = 2259;
inline constexpr UINT kStrProfessionHeader = 2260;
inline constexpr UINT kStrNameHeader = 2261;
inline constexpr UINT kStrAdd = 2603;
inline constexpr UINT kStrModify = 2604;
inline constexpr UINT kStrSave = 2605;
inline constexpr UINT kStrDelete = 2606;
// The captions over the boxes of a date.
inline constexpr UINT kStrDateDay = 5600;
inline constexpr UINT kStrDateMonth = 5601;
inline constexpr UINT kStrDateYear = 5602;
// The framework's messages for a value its box does not accept.
inline constexpr UINT kStrIntegerRange = 61713;     // "... between %d and %d."
inline constexpr UINT kStrTooManyCharacters = 61715;  // "... no more than %d characters."
// A study text longer than its column, with the field named: "%s ... %d ... %d".
inline constexpr UINT kStrFieldTooLong = 5100;
// A height or weight no person has, with the text typed: "... %s ...".
inline constexpr UINT kStrImpossibleHeight = 7000;
inline constexpr UINT kStrImpossibleWeight = 7001;
// A height or weight typed that is no number, with the text typed: "... %s ...".
inline constexpr UINT kStrHeightNoNumber = 7002;
inline constexpr UINT kStrWeightNoNumber = 7003;
// A height or weight typed as a number with a unit other than metres or kilograms ("170 cm",
// "72 lb"), with the text typed: "... %s ...".
inline constexpr UINT kStrHeightOtherUnit = 7004;
inline constexpr UINT kStrWeightOtherUnit = 7005;
// A study whose rows the database would not delete: "... %s ..." with the database's reason.
inline constexpr UINT kStrStudyNotDeleted = 5101;
inline constexpr UINT kStrStudyFilesLeft = 5109;
// A person editor whose stored record could not be read; Patient Information, which opens none,
// while the patient's record cannot be read.
inline constexpr UINT kStrRecordNotRead = 5108;
inline constexpr UINT kStrPatientUnread = 6976;
// The note over a stored person's editor: "All fields in red are required."
inline constexpr UINT kStrRequiredFieldsNote = 6960;
// A change the database refused that could not be kept for the next start either.
inline constexpr UINT kStrRefusedChangeNotKept = 6404;  // %s why
// What the database said of a failure told to the user: "... %s" with its words.
inline constexpr UINT kStrDatabaseReported = 6483;
// Lists the New Study dialog and the person searches cannot read, and what follows.
inline constexpr UINT kStrPatientsUnread = 6540;
inline constexpr UINT kStrAttendantsUnread = 6541;
inline constexpr UINT kStrPeopleUnread = 6542;
inline constexpr UINT kStrListsFillLater = 6543;
inline constexpr UINT kStrMeasuresUnread = 6544;
// A person the editor could not write while the database server did not answer.
inline constexpr UINT kStrPatientNotAdded = 6545;
inline constexpr UINT kStrAttendantNotAdded = 6546;
inline constexpr UINT kStrChangesNotStored = 6547;
inline constexpr UINT kStrEntriesStay = 6548;
inline constexpr UINT kStrAdditionPending = 6549;
// A patient ID another patient already has: "... \"%s\" ... %s." with the ID and the
// patient's name, or "... \"%s\" ... another patient." when the name is not known.
inline constexpr UINT kStrPatientIdTaken = 6556;
inline constexpr UINT kStrPatientIdTakenByAnother = 6557;
// OK again could not take the earlier refused insert out of the pending file.
inline constexpr UINT kStrEntryNotWithdrawn = 6590;
inline constexpr UINT kStrEntryWaitsForStart = 6591;
// What a person editor could not read as it opened.
inline constexpr UINT kStrProfessionsUnread = 6550;
inline constexpr UINT kStrTitlesUnread = 6551;
inline constexpr UINT kStrAutoIdUnread = 6552;
// A person search the database could not answer.
inline constexpr UINT kStrPatientSearchNotRun = 6553;
inline constexpr UINT kStrAttendantSearchNotRun = 6554;
inline constexpr UINT kStrSearchAgainLater = 6555;

// Dialog templates.
inline constexpr UINT IDD_NEW_LAUDO_OPTION = 181;
inline constexpr UINT IDD_NEW_OPERATOR = 197;
inline constexpr UINT IDD_NEW_PATIENT = 199;
inline constexpr UINT IDD_SEARCH_OPERATOR = 215;
inline constexpr UINT IDD_SEARCH_PATIENT = 217;
inline constexpr UINT IDD_PROFESSIONS = 232;
inline constexpr UINT IDD_NEW_INSTITUTION = 235;
inline constexpr UINT IDD_INSTITUTION_INFO = 242;
inline constexpr UINT IDD_OBSERVATION = 277;
inline constexpr UINT IDD_LAUDO = 284;
inline constexpr UINT IDD_LAUDO_CHECKLIST = 287;
inline constexpr UINT IDD_LAUDO_INTERRUPTIONS = 289;
inline constexpr UINT IDD_LAUDO_INTERRUPT_TAB = 290;
inline constexpr UINT IDD_STUDY_INFORMATION = 398;
inline constexpr UINT IDD_INTERPRETATION = 1541;
inline constexpr UINT IDD_MEDICATION = 1542;
inline constexpr UINT IDD_ADDITIONAL_INFO = 1543;

namespace zave::dbui {

// String `id` of the language library, passed through the formatter as the program's texts
// are ("%%" becomes "%"); empty when the library has none.
QString ResText(UINT id);
// A control's text in a template ("caption" for the window title, a name for a control
// without an id), or the fallback when the library has none.
QString DlgText(UINT templateId, int controlId, const char* fallback);
QString DlgText(UINT templateId, const char* control, const char* fallback);

// The framework's message for a text longer than its box allows, and for a number outside
// its range.
QString TooManyCharactersText(int limit);
QString IntegerRangeText(int low, int high);

// A failure told to the user: the strings one a line, then, after a blank line, what the
// database reported in its own words (on one line; left out when it said nothing).
std::string FailureMessage(const std::vector<UINT>& lines, const QString& databaseWords);

}  // namespace zave::dbui
