// The exchange files the program hands the report editor ("c:\laudo\comunica.dat" and the
// heart-rate trend "comunicaMeasurements.txt"), read by the editor's opening. The first byte
// says which of the two the rest is; the other is a valid one.
#include "fuzz_support.h"
#include "zave/lodamir/heart_rate_trend.h"
#include "zave/lodamir/stress_report.h"

#include <QCoreApplication>

namespace {

// The valid exchange file that goes with a fuzzed trend. Its id, 17, matches the findings file
// removed before each run.
const char kExchange[] =
    "[Laudo]\r\nload=no\r\nLanguage = 2\r\nid=17\r\nnombrePaciente=Jo\xe3o da Silva\r\nPatID=12345\r\nedad=45\r\n"
    "altura=1.75\r\npeso=70\r\nsexo=m\r\nimc=30\r\nreferente=Dr. Ramos\r\nVO2ConsMax= 10.5\r\nmedico=Dra. Lima\r\n"
    "fechaDia=3\r\nfechaMes=5\r\nfechaAno=2024\r\nduracion=9\r\nprotocolo=Bruce\r\ndetencionEtapa=PRE\r\n"
    "detencionMinuto=9\r\ndetencionSegundos=560\r\npaSisAntesAcostado=0\r\npaDiaAntesAcostado=0\r\n"
    "paSisAntesDepie=0\r\npaDiaAntesDepie=0\r\npaSisMaxima=180\r\npaDiaMaxima=90\r\nsegmentoSTJ=0\r\n"
    "segmentoSTY=0\r\nfcAlcanzada=160\r\nfcReposo=72\r\ndisRecorrida=0\r\nPAPoints=2\r\nPASist0=120\r\n"
    "PADias0=80\r\nPASist1=180\r\nPADias1=90\r\n";
// The valid trend that goes with a fuzzed exchange file.
const char kTrend[] = "5\r\n80\r\n82\r\n90\r\n95\r\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Static, so the one application object made here outlives every run.
    static QCoreApplication app(*argc, *argv);  // the editor's database needs one
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no first byte to choose a file with.
    if (size == 0)
        return 0;
    // The low bit picks the file. For example, 0x31 fuzzes the trend and 0x30 fuzzes the exchange
    // file.
    const bool trend = data[0] & 1;
    const std::filesystem::path folder = fuzz::Scratch();
    // Every path lies in the scratch folder, so runs share one set of files and each run writes
    // over the previous one's.
    zave::report::ReportPaths paths{folder, folder / "comunica.dat", folder / "comunicaMeasurements.txt",
                                    folder / "DB", folder / "Config" / "Config.txt", folder / "Laudo.sqlite"};
    std::filesystem::create_directories(paths.findingsFolder);
    std::filesystem::create_directories(paths.configFile.parent_path());
    // Each opening starts without a 17.txt left from an earlier input.
    std::filesystem::remove(paths.findingsFolder / "17.txt");
    if (trend) {
        // The size leaves out the array's terminating zero.
        fuzz::AsFile(reinterpret_cast<const std::uint8_t*>(kExchange), sizeof kExchange - 1, "comunica.dat");
        fuzz::AsFile(data + 1, size - 1, "comunicaMeasurements.txt");
    } else {
        fuzz::AsFile(data + 1, size - 1, "comunica.dat");
        fuzz::AsFile(reinterpret_cast<const std::uint8_t*>(kTrend), sizeof kTrend - 1, "comunicaMeasurements.txt");
    }
    zave::report::StressReport report(paths);
    QString said;
    // The sink keeps only the last message, and that message is the refusal's text below.
    report.SetMessageSink([&](const QString& text) { said = text; });
    const bool opened = report.FormShow();
    // The value is 0 or 1, and each of the two files keeps its own pair of features.
    fuzz::Feature(trend ? "trend" : "exchange", opened);
    if (!opened)
        fuzz::ErrorFeature("refused", said.toStdString());
    fuzz::Feature("points", fuzz::Magnitude(report.HeartRateTrend().size()));
    fuzz::Feature("readings", fuzz::Magnitude(report.PressureReadings().size()));
    // Runs whether the opening succeeded or not.
    report.FinishClose();
    return 0;
}
