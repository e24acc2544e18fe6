/*
 * Clears the registry, then loads the English language library and installs it; a failed load
 * fails the test fatally.
 */
#include "zave/testing/english_texts.h"

#include <zave/registry.h>
#include <zave/resources.h>

#include <gtest/gtest.h>

namespace zave::testing {

void UseEnglishTexts()
{
    registry::ResetForTests();
    auto english = resources::LoadLanguageLibrary("ZAVE-Eng");
    ASSERT_NE(english.library, nullptr) << english.error;
    resources::SetResourceLibrary(english.library);
}

}  // namespace zave::testing
