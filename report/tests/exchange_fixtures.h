#pragma once
// Hand-made files for the report editor's tests: exchange files as the program writes them
// (Windows-1252, CR LF, "Language = %d") and heart-rate trend files.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zave::report::fixtures {

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A study of a 45-year-old man, language given, three pressure readings; "João" in
// Windows-1252.
inline std::string ExchangeFile(const std::string& load = "si", int language = 0)
{
    return "[Laudo]\r\n"
           "load=" + load + "\r\n"
           "Language = " + std::to_string(language) + "\r\n"
           "id=17\r\n"
           "nombrePaciente=Jo\xe3o da Silva\r\n"
           "PatID=12345\r\n"
           "edad=45\r\n"
           "altura=1.75\r\n"
           "peso=70\r\n"
           "sexo=m\r\n"
           "imc=30\r\n"
           "referente=Dr. Ramos\r\n"
           "VO2ConsMax= 10.5\r\n"
           "medico=Dra. Lima\r\n"
           "fechaDia=3\r\nfechaMes=5\r\nfechaAno=2024\r\nduracion=9\r\n"
           "protocolo=Bruce\r\n"
           "detencionEtapa=PRE\r\ndetencionMinuto=9\r\ndetencionSegundos=560\r\n"
           "paSisAntesAcostado=118\r\npaDiaAntesAcostado=78\r\npaSisAntesSentado=119\r\npaDiaAntesSentado=79\r\n"
           "paSisAntesDepie=120\r\npaDiaAntesDepie=80\r\n"
           "paSisMaxima=180\r\npaDiaMaxima=90\r\n"
           "segmentoSTJ=0\r\nsegmentoSTY=0\r\n"
           "fcAlcanzada=160\r\nfcReposo=72\r\ndisRecorrida=0\r\n"
           "PAPoints=3\r\n"
           "PASist0=120\r\nPADias0=80\r\n"
           "PASist1=120\r\nPADias1=80\r\n"
           "PASist2=180\r\nPADias2=90\r\n";
}

// N = 4 and the four values, as the program writes it.
inline std::string TrendFile()
{
    return "4\r\n80\r\n82\r\n90\r\n95\r\n";
}

// A trend of a whole test: rest, a rise to 170 bpm over nine minutes and a recovery.
inline std::string LongTrendFile()
{
    std::string text = "721\r\n";
    for (int s = 0; s < 721; ++s) {
        const double rate = s < 60 ? 72 : s < 600 ? 72 + (s - 60) * 98.0 / 540 : 170 - (s - 600) * 0.5;
        text += std::to_string(static_cast<int>(rate) + (s % 7 == 0 ? 1 : 0)) + "\r\n";
    }
    return text;
}

}  // namespace zave::report::fixtures
