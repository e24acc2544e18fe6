#include "zave/core/stage_names.h"

#include "zave/resources.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

namespace res = zave::resources;
using namespace zave::stage_names;

class StageNames : public ::testing::Test {
protected:
    void Use(const char* language)
    {
        auto result = res::LoadLanguageLibrary(language);
        ASSERT_NE(result.library, nullptr) << result.error;
        res::SetResourceLibrary(result.library);
    }
    void TearDown() override { res::SetResourceLibrary(nullptr); }
};

// The names studies were recorded under, in whatever language the test ran, are shown in the
// language chosen now; names a user gave stages are shown as they are.
TEST_F(StageNames, RecordedNamesAreShownInTheChosenLanguage)
{
    const struct {
        const char* recorded;
        const char* english;
        const char* spanish;
        const char* portuguese;
    } cases[] = {
        {"Basal", "Basal", "Basal", "Basal"},
        {"Basal Acostado", "Lying basal", "Basal Acostado", "Basal deitado"},
        {"Basal Parado", "Standing basal", "Basal Parado", "Basal em pé"},
        {"Pre-Esfuerzo", "Pre-effort", "Pre-Esfuerzo", "Pré-esforço"},
        {"Recuperacion", "Recovery", "Recuperación", "Recuperação"},
        {"Recuperacion de Pista", "Treadmill recovery", "Recuperación en cinta", "Recuperação na esteira"},
        {"Estudio completado", "Test completed", "Estudio completado", "Teste concluído"},
        {"Test completed", "Test completed", "Prueba completada", "Teste concluído"},
        {"Prueba completada", "Test completed", "Prueba completada", "Teste concluído"},
        {"Teste concluído", "Test completed", "Prueba completada", "Teste concluído"},
        {"Rampa 12", "Ramp 12", "Rampa 12", "Rampa 12"},
        {"Stage 3", "Stage 3", "Etapa 3", "Estágio 3"},
        // Not keys: a user's stage, a ramp stage without its number, another case.
        {"Etapa 1", "Etapa 1", "Etapa 1", "Etapa 1"},
        {"Rampa x", "Rampa x", "Rampa x", "Rampa x"},
        {"recuperacion", "recuperacion", "recuperacion", "recuperacion"},
        {"", "", "", ""},
    };
    using Case = std::remove_cvref_t<decltype(cases[0])>;
    const std::pair<const char*, const char* Case::*> languages[] = {
        {"ZAVE-Eng", &Case::english}, {"ZAVE-Esp", &Case::spanish}, {"ZAVE-Por", &Case::portuguese}};
    for (const auto& [language, shown] : languages) {
        ASSERT_NO_FATAL_FAILURE(Use(language));
        for (const Case& c : cases)
            EXPECT_EQ(StageDisplayName(c.recorded), c.*shown) << language << ": " << c.recorded;
    }
}

TEST_F(StageNames, TheRampProtocolIsShownInTheChosenLanguageByEitherOfItsNames)
{
    ASSERT_NO_FATAL_FAILURE(Use("ZAVE-Eng"));
    EXPECT_EQ(ProtocolDisplayName("Protocolo Rampa"), "Ramp protocol");
    EXPECT_EQ(ProtocolDisplayName("Protocolo de Rampa"), "Ramp protocol");
    EXPECT_EQ(ProtocolDisplayName("Bruce"), "Bruce");
    ASSERT_NO_FATAL_FAILURE(Use("ZAVE-Esp"));
    EXPECT_EQ(ProtocolDisplayName("Protocolo de Rampa"), "Protocolo Rampa");
}

// The classes of events never depend on the language chosen: a study recorded in Spanish or
// Portuguese ends where it ended, with the English library as with the others.
TEST_F(StageNames, RecoveryAndCompletionAreKnownByTheirRecordedNamesOnly)
{
    for (const char* language : {"ZAVE-Eng", "ZAVE-Por"}) {
        ASSERT_NO_FATAL_FAILURE(Use(language));
        for (const char* name : {"Recuperacion", "Recuperacion de Pista"})
            EXPECT_TRUE(IsRecovery(name)) << name;
        for (const char* name : {"Estudio completado", "Test completed", "Prueba completada", "Teste concluído"})
            EXPECT_TRUE(IsCompletion(name)) << name;
        // What the libraries show is not a recorded name.
        for (const char* name : {"Recovery", "Recuperação", "Recuperacion 1", "recuperacion", ""})
            EXPECT_FALSE(IsRecovery(name)) << name;
        for (const char* name : {"Teste concluido", "test completed", "Recuperacion"})
            EXPECT_FALSE(IsCompletion(name)) << name;
    }
}

}  // namespace
