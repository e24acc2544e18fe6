// The document's side of printing: the print formats it takes and stores, and the study as the
// print pages read it (recording, patient, institution, protocol, picture), with the print job a
// new study starts afresh.
#include "zave/testing/document/document_fixture.h"
#include "zave/testing/document/printed_page.h"
#include "zave/testing/document/recording_host.h"

#include "zave/analysis/ergo_tendencies.h"
#include "zave/core/settings.h"
#include "zave/draw/recorder.h"
#include "zave/print/page_geometry.h"
#include "zave/print/print_menu_view.h"
#include "zave/print/print_planning.h"
#include "zave/print/print_run.h"
#include "zave/testing/document/fake_sampler_document.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace document_test;

namespace {

class PrintDocument : public FakeSamplerDocument {
public:
    PrintDocument() { SetHost(&host); }
    ~PrintDocument() override { SetHost(nullptr); }

    RecordingHost host;
};

class PrintStudyFixture : public DocumentFixture {
protected:
    PrintDocument& Doc()
    {
        if (!document) {
            document = std::make_unique<PrintDocument>();
            document->actors.patientId = 7;
            document->actors.patientName = "Souza, Ana";
            EXPECT_TRUE(document->OnNewDocument());
        }
        return static_cast<PrintDocument&>(*document);
    }
    zave::print::PrintStudy& Study() { return Doc().GetPrintStudy(); }
    void Sql(const char* statement)
    {
        QSqlQuery query(Doc().GetDatabase().Handle());
        ASSERT_TRUE(query.exec(QString::fromUtf8(statement))) << statement;
    }
};

}  // namespace

// Each format is the document's at once and in the settings, where the next study finds it.
TEST_F(PrintStudyFixture, PrintFormatsAreTakenAndStoredAtOnce)
{
    const CPrintFormat normal(1, 3, 0, 25, 0xFFFF, 256, 0x600, 200, 1, 1, 0, 1);
    const CPrintFormat flash(4, 3, 1, 50, 2, 0, 0xE00, 100, 0, 0, 1, 0);
    Doc().SetNormalPrintFormat(normal);
    Doc().SetFlashPrintFormat(flash);
    EXPECT_EQ(*Doc().GetNormalPrintFormat(), normal);
    EXPECT_EQ(*Doc().GetFlashPrintFormat(), flash);
    EXPECT_EQ(CPrintFormat::Load(zave::settings::kNormalPrintFormatKey), normal);
    EXPECT_EQ(CPrintFormat::Load(zave::settings::kFlashPrintFormatKey), flash);
    NewStudy();
    EXPECT_EQ(Study().GetNormalPrintFormat(), normal);
    EXPECT_EQ(Study().GetFlashPrintFormat(), flash);
}

// The pages read the recording as far as it reaches, never past its end.
TEST_F(PrintStudyFixture, ThePagesReadTheRecordingUpToItsEnd)
{
    Doc().fake->SetSize(100);
    std::vector<SHORT> words(20 * 16, 0);
    const struct {
        unsigned first, count, read;
    } cases[] = {{0, 20, 20}, {90, 20, 10}, {99, 1, 1}, {100, 5, 0}, {4000000000u, 5, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Study().ReadFrames(c.first, c.count, words.data()), c.read) << c.first;
        EXPECT_EQ(words[0], c.read ? kSampleOffset : 0) << c.first;
        words.assign(words.size(), 0);
    }
    EXPECT_EQ(Study().GetFrameCount(), 100u);
    Doc().SetLastQrsFrame(90);
    EXPECT_EQ(Study().GetTestTime(), 90u) << "a stopped recording is as long as its save keeps it: to its last R wave";
    EXPECT_EQ(Study().GetOpenedFrameCount(), 0u);
}

// A stopped recording in which no R wave was found is as long as its recorded frames: its last
// seconds print, its last stage ends with it and the beats before its end still give pictures.
TEST_F(PrintStudyFixture, AStoppedRecordingWithoutAnRWaveIsAsLongAsItsFrames)
{
    Doc().fake->SetSize(300000);
    ASSERT_EQ(Doc().GetLastQrsFrame(), 0u);
    ASSERT_FALSE(Doc().IsScanning());
    TErgoEvent basal, stage;
    basal.name = "Basal";
    stage.time = 100000;
    stage.stage = 1;
    stage.name = "Pre-Esfuerzo";
    Doc().GetErgoEventArray() = {basal, stage};
    Doc().SetCurrentPosition(299000);

    EXPECT_EQ(Study().GetTestTime(), 300000u);
    EXPECT_EQ(zave::print::GetPrintStartPosition(Study()), 300000u - 14000u) << "its last 10 seconds";
    EXPECT_EQ(zave::print::PrintWindowRange(Study(), 1), std::pair(100000, 300000));
    Study().GetPrintJobState().currentEcgBeatStep = 6;
    Doc().SetCurrentPosition(290000);
    EXPECT_EQ(zave::print::CurrentPicturePosition(Study()), 290000 + 6 * 800);
}

// A recording stopped without a test prints its last seconds, however short: Print last 10
// seconds draws the twelve leads and the rhythm strip of the Flash format, read up to the end
// of the recording (not of its last sweep, which a recording shorter than a sweep never had).
TEST_F(PrintStudyFixture, ARecordingStoppedWithoutATestPrintsItsLastSeconds)
{
    auto made = std::make_unique<PrintDocument>();
    // A wave of 2 mV on every lead, so that each trace moves.
    made->fake = zave::testing::FakeSampler::Make(20000, [](std::uint64_t frame, int word) {
        return SHORT(kSampleOffset + (word < 15 ? int(1000 * std::sin(double(frame) / 80.0)) : 0));
    });
    document = std::move(made);
    NewStudy();
    zave::draw::DeviceInfo landscape;  // A4 lying at 254 dots per inch, printable to the edges
    landscape.width = landscape.horzRes = landscape.physicalWidth = 2970;
    landscape.height = landscape.vertRes = landscape.physicalHeight = 2100;
    landscape.dpiX = landscape.dpiY = 254;
    landscape.printing = true;
    for (const UINT frames : {4750u, 15000u}) {
        SCOPED_TRACE(frames);
        Doc().OnScanStart();
        Doc().fake->SetSize(frames);
        app.answer = IDYES;
        Doc().OnScanStopCommand();
        ASSERT_FALSE(Doc().IsScanning());
        ASSERT_FALSE(Doc().IsTestStarted());

        zave::print::TPrintJobState& job = Study().GetPrintJobState();
        ASSERT_EQ(zave::print::ApplyPrintCommand(job.flags, 1062, false, false).what,
                  zave::print::PrintCommandAction::PrintNow);
        EXPECT_EQ(zave::print::NothingToPrint(Study()), std::nullopt);
        zave::print::PrintRun run(Study());
        ASSERT_EQ(run.Begin(RECT{0, 0, 21000, -29700}), 1);
        const std::size_t readsBefore = Doc().fake->Requests().size();
        zave::draw::Recorder recorder(landscape);
        PrintPageOn(recorder, run);
        EXPECT_EQ(recorder.OfKind(zave::draw::PrimitiveKind::Polyline).size(), 13u) << "twelve leads and the strip";
        UINT first = frames, end = 0;
        const auto reads = Doc().fake->Requests();
        for (std::size_t i = readsBefore; i < reads.size(); ++i) {
            first = std::min(first, UINT(reads[i].index) / 16);
            end = std::max(end, (UINT(reads[i].index) + reads[i].count) / 16);
        }
        EXPECT_EQ(end, frames) << "the strip ends with the recording";
        if (frames < 10000) {
            EXPECT_EQ(first, 0u) << "a recording shorter than the seconds asked for prints whole";
        }
        NewStudy();
    }
}

// Each cell of a 12-lead page prints its channel of the monitoring lead protocol, as the screens
// show it: the channel's input names the cell and its input index is the word drawn. A clinic's
// own order and a channel set to another input reach the paper; the X, Y and Z that START PTV
// shows never do: the pages keep the channels shown before it until another protocol is chosen.
TEST_F(PrintStudyFixture, EachCellPrintsItsChannelOfTheMonitoringProtocol)
{
    // Each word the recording keeps swings by its own height from one frame to the next, and so
    // does each lead derived from them: a trace's swing names the word it draws.
    const std::map<int, int> kept = {{0, 20},    {1, 70},     {6, 1000},  {8, 1300},
                                     {10, 1800}, {12, 100},   {13, 200},  {14, 400}};
    auto made = std::make_unique<PrintDocument>();
    made->fake = zave::testing::FakeSampler::Make(20000, [kept](std::uint64_t frame, int word) {
        const auto swing = kept.find(word);
        return SHORT(kSampleOffset + (frame % 2 && swing != kept.end() ? swing->second : 0));
    });
    document = std::move(made);
    NewStudy();
    std::vector<SHORT> two(32);
    ASSERT_EQ(Study().ReadFrames(0, 2, two.data()), 2u);
    std::map<int, int> wordOfSwing;
    for (int word = 0; word < 16; ++word)
        wordOfSwing[std::abs(two[std::size_t(16 + word)] - two[std::size_t(word)])] = word;
    ASSERT_EQ(wordOfSwing.size(), 16u) << "a swing of its own for every word";
    // The labels (the rhythm strip's first, then the cells column by column), and the word each
    // of their traces draws.
    const auto printed = [&] {
        zave::print::ApplyPrintCommand(Study().GetPrintJobState().flags, 33942, false, false);
        zave::print::PrintRun run(Study());
        EXPECT_EQ(run.Begin(RECT{0, 0, 21000, -29700}), 1);
        zave::draw::Recorder recorder(zave::draw::Recorder::Printer(254));
        PrintPageOn(recorder, run);
        static const std::set<std::string> names = {"D1", "D2", "D3", "aVr", "aVl", "aVf", "V1", "V2",
                                                    "V3", "V4", "V5", "V6", "X",   "Y",   "Z"};
        std::string page;
        for (const std::string& text : recorder.Texts())
            if (names.count(text))
                page += text + " ";
        page += "|";
        // At the format's 10 mm/mV a logical unit is a microvolt.
        for (const zave::draw::Primitive& trace : recorder.OfKind(zave::draw::PrimitiveKind::Polyline)) {
            const auto [low, high] = std::minmax_element(trace.points.begin(), trace.points.end(),
                                                         [](POINT a, POINT b) { return a.y < b.y; });
            const auto word = wordOfSwing.find(int(high->y - low->y));
            page += " " + (word == wordOfSwing.end() ? std::string("?") : std::to_string(word->second));
        }
        return page;
    };
    const std::string twelveLeads = "D2 D1 D2 D3 aVr aVl aVf V1 V2 V3 V4 V5 V6 | 1 0 1 2 3 4 5 6 7 8 9 10 11";
    const std::string precordialsFirst = "V2 V1 V2 V3 V4 V5 V6 D1 D2 D3 aVr aVl aVf | 7 6 7 8 9 10 11 0 1 2 3 4 5";

    ASSERT_EQ(Doc().GetMonitoringProtocol()->GetProtocolName(), "12 Leads");
    EXPECT_EQ(printed(), twelveLeads);

    // A clinic's protocol with the precordial leads first.
    auto precordials = std::make_shared<CProtocol>();
    precordials->SetName("Precordials first");
    const ChannelDescriptorArray& standard = Doc().FindChannelProtocol("12 Leads")->GetChannelDescriptors();
    for (const int n : {6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 12, 13, 14, 15})
        precordials->AddChannelDescriptor(std::make_shared<CChannelDescriptor>(*standard[std::size_t(n)]));
    Doc().AddChannelProtocol(precordials);
    Doc().SelectChannelProtocol("Precordials first");
    EXPECT_EQ(printed(), precordialsFirst);

    // START PTV shows X, Y and Z, twice over; the pages keep the clinic's order.
    Doc().StartPtvRecording();
    ASSERT_EQ(Doc().GetMonitoringProtocol()->GetProtocolName(), "X Y Z");
    EXPECT_EQ(printed(), precordialsFirst) << "while the late potentials are recorded";
    Doc().StartPtvRecording();
    EXPECT_EQ(printed(), precordialsFirst) << "after a second START PTV";

    // The twelve leads chosen again, and channel 7 set to the V3 input (word 8): the screens
    // follow, and so does the paper.
    Doc().SelectChannelProtocol("12 Leads");
    EXPECT_EQ(printed(), twelveLeads);
    Doc().GetMonitoringProtocol()->SetChannelSource("V3", 7, 8);
    EXPECT_EQ(printed(), "D2 D1 D2 D3 aVr aVl aVf V1 V3 V3 V4 V5 V6 | 1 0 1 2 3 4 5 6 8 8 9 10 11");

    // The orthogonal leads chosen on purpose are what the pages print.
    Doc().SelectChannelProtocol("X Y Z");
    EXPECT_EQ(printed(), "Y X Y Z D1 D2 D3 aVr aVl aVf V1 V2 V3 | 13 12 13 14 0 1 2 3 4 5 6 7 8");

    // A new study's screens start again from the first protocol, and so do its pages.
    Doc().SelectChannelProtocol("Precordials first");
    Doc().StartPtvRecording();
    NewStudy();
    ASSERT_EQ(Doc().GetMonitoringProtocol()->GetProtocolName(), "12 Leads");
    EXPECT_EQ(printed(), twelveLeads);
}

// The headers print the study's patient and the institutions table's row of the study's
// institution; a birth date nobody typed is none.
TEST_F(PrintStudyFixture, PatientAndInstitutionComeFromTheDatabase)
{
    Sql("INSERT INTO Pacientes (ID, nombre, apellido, sexo, nacimiento, dni) "
        "VALUES (7, 'Ana', 'Souza', 'F', '1970-03-04T00:00:00', 'BR-9')");
    Sql("INSERT INTO Pacientes (ID, nombre, nacimiento) VALUES (8, 'Sin fecha', '1899-12-30T00:00:00')");
    Sql("INSERT INTO Instituciones (ID, nombre, telefono) VALUES (1, 'Otra', '555-0')");
    Sql("INSERT INTO Instituciones (ID, nombre, telefono, fax, email, direccion) "
        "VALUES (2, 'Clinica Central', '555-1', '555-2', 'a@b.c', 'Calle 1')");

    const std::optional<zave::print::PrintPatient> patient = Study().GetPatientData();
    ASSERT_TRUE(patient);
    EXPECT_EQ(patient->firstName, "Ana");
    EXPECT_EQ(patient->familyName, "Souza");
    EXPECT_EQ(patient->identity, "BR-9");
    EXPECT_EQ(patient->sex, "Female");
    EXPECT_EQ(patient->birthDate, QDate(1970, 3, 4));

    Doc().SetInstitutionName("Clinica Central");
    const std::optional<zave::print::PrintInstitution> institution = Study().GetInstitutionRow();
    ASSERT_TRUE(institution);
    EXPECT_EQ(institution->telephone, "555-1");
    EXPECT_EQ(institution->fax, "555-2");
    EXPECT_EQ(institution->address, "Calle 1");
    Doc().SetInstitutionName("Ninguna");
    EXPECT_FALSE(Study().GetInstitutionRow());

    TStudyActors other;
    other.patientId = 8;
    Doc().TakeStudyActors(other);
    ASSERT_TRUE(Study().GetPatientData());
    EXPECT_FALSE(Study().GetPatientData()->birthDate);
    other.patientId = 99;
    Doc().TakeStudyActors(other);
    EXPECT_FALSE(Study().GetPatientData());
}

// The protocol's stage count is the main window's protocol of that name; a ramp is built for a
// patient with a birth date, and there is none without one.
TEST_F(PrintStudyFixture, TheProtocolStageCountComesFromTheProtocolOfTheStudy)
{
    Doc().host.protocolStages = 7;
    Doc().SetErgoProtocolName("Bruce");
    EXPECT_EQ(Study().GetProtocolStageCount(), 7);
    EXPECT_EQ(Doc().host.calls.back(), "GetErgoProtocolStageCount Bruce");
    Doc().host.protocolStages.reset();
    EXPECT_FALSE(Study().GetProtocolStageCount());
    Doc().SetErgoProtocolName("Protocolo Rampa");
    EXPECT_FALSE(Study().GetProtocolStageCount()) << "no patient to build the ramp for";
}

// The measurement dialog's picture is kept and previewed; one whose pixels do not fill it is
// left out.
TEST_F(PrintStudyFixture, TheMeasurementPictureIsKeptAndPreviewed)
{
    DMPrintInfo info;
    info.picture.width = 3;
    info.picture.height = 2;
    info.picture.pixels = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF000000, 0xFFFFFFFF, 0xFF808080};
    Doc().PreviewMeasurementPicture(info);
    EXPECT_EQ(Doc().host.calls.back(), "PreviewMeasurementPicture");
    const QImage image = Study().GetMeasurementPicture();
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(2, 0), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(1, 1), 0xFFFFFFFFu);

    info.picture.pixels.pop_back();
    Doc().PreviewMeasurementPicture(info);
    EXPECT_TRUE(Study().GetMeasurementPicture().isNull());
}

// A new study starts with no job chosen and the counts of a new study; full disclosure ends.
TEST_F(PrintStudyFixture, ANewStudyStartsThePrintJobAfresh)
{
    zave::print::TPrintJobState& job = Doc().GetPrintJobState();
    job.flags.PrintFullJob = job.flags.PrintByComposer = true;
    job.ecgStagePages = 4;
    job.stageTables.EcgRows.resize(3);
    Doc().GetFullDisclosureState().mode = TRUE;
    NewStudy();
    EXPECT_EQ(Doc().GetPrintJobState(), zave::print::TPrintJobState{});
    EXPECT_EQ(Doc().GetPrintJobState().reportPages, 2);
    EXPECT_FALSE(Doc().IsFullDisclosure());
    EXPECT_EQ(Study().GetFullDisclosureSpeed(), 10);
    EXPECT_EQ(Study().GetFullDisclosureGain(), 10);
}

// The stage table's load unit follows the device type of the study and the unit preferences;
// the results pages get trends of their own, empty while there are no analysed beats.
TEST_F(PrintStudyFixture, TheStageTableAndResultsPagesReadTheLoadAndTheTrendsOfTheStudy)
{
    Doc().SetDeviceType("Bicycle");
    Doc().SetPreferedKM(0);
    Doc().SetPreferedW(1);
    EXPECT_EQ(Study().GetLoadType(), "Bicycle");
    EXPECT_FALSE(Study().GetPreferedKM());
    EXPECT_TRUE(Study().GetPreferedW());
    const std::shared_ptr<const CErgoTendencies> trends = Study().ComputePrintTendencies();
    ASSERT_NE(trends, nullptr);
    EXPECT_TRUE(trends->m_HeartRate.empty());
    EXPECT_NE(Study().ComputePrintTendencies(), trends) << "computed afresh for each page";
}
