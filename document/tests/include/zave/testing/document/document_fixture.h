#pragma once
// A study document in a data root of its own, with the English texts, message boxes recorded
// by the application object, and the New Study dialog, the operating-system question and the
// end of the process played by the test.

#include "zave/document/mervane_doc.h"
#include "zave/testing/temp_data_root.h"

#include "zave/docview/app.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace document_test {

class RecordingApp : public CWinApp {
public:
    int DoMessageBox(const std::string& text, UINT type) override
    {
        messages.push_back(text);
        types.push_back(type);
        // A box with only OK takes none of the answers given for questions.
        if ((type & 0x0F) != MB_OK && !questionAnswers.empty()) {
            const int given = questionAnswers.front();
            questionAnswers.pop_front();
            return given;
        }
        if (answerDefaults && (type & 0x0F) != MB_OK)
            return DefaultAnswer(type);
        return answer;
    }
    // The answer of a question's default button, the one Enter presses: the first, or the one
    // its MB_DEFBUTTON flag names.
    static int DefaultAnswer(UINT type)
    {
        const std::vector<int> buttons = (type & 0x0F) == MB_OKCANCEL     ? std::vector<int>{IDOK, IDCANCEL}
                                         : (type & 0x0F) == MB_YESNOCANCEL ? std::vector<int>{IDYES, IDNO, IDCANCEL}
                                         : (type & 0x0F) == MB_YESNO       ? std::vector<int>{IDYES, IDNO}
                                                                           : std::vector<int>{IDOK};
        const std::size_t at = (type >> 8) & 0x0F;
        return at < buttons.size() ? buttons[at] : buttons.front();
    }
    std::vector<std::string> messages;
    std::vector<UINT> types;
    int answer = IDOK;
    // The answers to the next questions, in order; `answer` once they are used up, or with
    // `answerDefaults` the default button's.
    std::deque<int> questionAnswers;
    bool answerDefaults = false;
};

// What EndProcess throws instead of ending the test's process.
struct ProcessEnded {
    int code;
};

class TestDocument : public CMervaneDoc {
public:
    TStudyActors actors;
    int dialogResult = IDOK;
    bool chooseOpenStudy = false;
    int osChoice = 1;
    int osQuestions = 0;
    int dialogsShown = 0;
    int samplersCreated = 0;
    int delayedOpenStudies = 0;
    // The study search: its answer and the study it hands back.
    int searchResult = IDCANCEL;
    int searchedStudy = -1;
    int searches = 0;

    // The database is opened once the test's overrides are in place.
    TestDocument() : CMervaneDoc(OpenDatabaseLater{}) { OpenDatabase(); }

    using CMervaneDoc::CreateSampler;

protected:
    int RunNewStudyDialog(TStudyActors& chosen) override
    {
        ++dialogsShown;
        if (chooseOpenStudy)
            RequestOpenStudy();
        chosen = actors;
        return dialogResult;
    }
    int RunOperatingSystemDialog() override
    {
        ++osQuestions;
        return osChoice;
    }
    void EndProcess(int exitCode) override { throw ProcessEnded{exitCode}; }
    zave::com::ComPtr<ISampler> CreateSampler() override
    {
        ++samplersCreated;
        return CMervaneDoc::CreateSampler();
    }
    void StartDelayedOpenStudy() override { ++delayedOpenStudies; }
    // No test waits for a user: a save format dialog a test does not answer is cancelled.
    int RunSavePreferenceDialog(CSavePreference_Dlg&) override
    {
        ADD_FAILURE() << "a save format dialog the test does not answer";
        return IDCANCEL;
    }
    int RunStudySearch(int& studyId) override
    {
        ++searches;
        studyId = searchedStudy;
        return searchResult;
    }
};

class DocumentFixture : public ::testing::Test {
protected:
    DocumentFixture();
    ~DocumentFixture() override;

    // Registers the sampler server built beside the tests, as start-up does.
    static void RegisterSampler();
    // A value of the settings key.
    static void SetSetting(const char* name, const char* text);
    static void SetSetting(const char* name, DWORD value);
    // The document, made on first use; its constructor has opened the database.
    TestDocument& Document();
    // A new study as File New runs it.
    void NewStudy();

    zave::testing::TempDataRoot root;
    RecordingApp app;
    std::unique_ptr<TestDocument> document;
};

}  // namespace document_test
