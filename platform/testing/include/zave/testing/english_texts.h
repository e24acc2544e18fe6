#pragma once

namespace zave::testing {

// Drops the cached settings and makes the English language library the program's texts, as a
// fixture's SetUp wants them. A library that does not load fails the test fatally: call it
// inside ASSERT_NO_FATAL_FAILURE so the set-up stops there.
void UseEnglishTexts();

}  // namespace zave::testing
