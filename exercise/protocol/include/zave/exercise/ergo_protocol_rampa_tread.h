#pragma once
// The ramp builder: picks the row of the ramp file for a patient's sex and age and turns it
// into a treadmill ramp protocol ("Treadmill_Rampa", named "Protocolo de Rampa"): a pre-effort
// stage, one treadmill stage per step of the ramp, a recovery stage, and a copy of the row from
// which the protocol's ramp thread drives the treadmill.
//
// User-interface thread only. Each CreateProtocol reads the file afresh, so tables the ramp
// editor saved are used by the next test.

#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/ramp_file.h"

#include <chrono>
#include <memory>
#include <string>

class CErgoProtocolRampaTread {
public:
    static constexpr const char* kProtocolName = "Protocolo de Rampa";
    static constexpr const char* kProtocolDescription = "Rampa";
    static constexpr const char* kStageDescription = "Rampa ";
    static constexpr unsigned kMaleText = 2086;  // "Male": the men's table

    CErgoProtocolRampaTread() = default;
    virtual ~CErgoProtocolRampaTread() = default;

    // Keeps the sex text, takes the age in calendar years from the birth date to the local
    // date now, reads the ramp file,
    // chooses the row and builds the protocol. The protocol is the caller's; it ends its ramp
    // thread when it goes. Throws RampFileError when the file cannot be read ("Unable to open
    // signal file", or the damage found): no protocol then.
    std::shared_ptr<CErgoProtocol> CreateProtocol(const std::string& sex, std::chrono::year_month_day birthDate);
    // The same at a given local date and time.
    std::shared_ptr<CErgoProtocol> CreateProtocol(const std::string& sex, std::chrono::year_month_day birthDate,
                                                  std::chrono::local_seconds now);

    // Reads the ramp file into the two tables; on failure they keep what they held.
    void ReadRampFile();
    // The current row: in the men's table when the sex text is string 2086 ("Male"), otherwise
    // the women's; row 1 for an age below its minimum age, else the first row in use whose age
    // range holds the age, else the last row in use.
    void SelectRow();
    // The protocol of the current row; null when the row has no steps or no length (no row was
    // read yet).
    std::shared_ptr<CErgoProtocol> BuildProtocol();

    // Ramp stage i (from 0) of the current row: the speed (km/h x 100) and grade (% x 100) the
    // ramp reaches at the end of the step, and its duration, 10 x D / steps seconds.
    int GetStepSpeed(short i) const;
    int GetStepGrade(short i) const;
    int GetStepDuration(short i) const;

    const rampa& GetCurrentRow() const { return m_CurrentRow; }
    const std::string& GetSex() const { return m_Sex; }
    short GetAge() const { return m_Age; }
    const zave::exercise::RampTable& GetMenTable() const { return m_Men; }
    const zave::exercise::RampTable& GetWomenTable() const { return m_Women; }

    // Calendar years from the birth date to the local date, as CreateProtocol takes them.
    static short AgeInYears(std::chrono::year_month_day birthDate, std::chrono::local_seconds now);

private:
    rampa m_CurrentRow;
    std::string m_Sex;
    short m_Age = 0;
    zave::exercise::RampTable m_Men;
    zave::exercise::RampTable m_Women;
};
