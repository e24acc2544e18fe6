/*
 * Declares a serializable class with schema 3 holding one string label, whose Serialize is defined
 * out of line.
 */
#pragma once

#include "zave/archive.h"

#include <string>

namespace archive_test {

class CTestDynamic : public zave::Serial<CTestDynamic> {
public:
    static constexpr std::string_view kClassName = "CTestDynamic";
    static constexpr WORD kSchema = 3;

    void Serialize(zave::CArchive& ar) override;

    std::string label;
};

}  // namespace archive_test
