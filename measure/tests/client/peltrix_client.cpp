// A client compiled on its own with nothing but the library's public header, linked against
// libPeltrix.so as the program is. It runs without a QApplication, so the dialog itself cannot
// open: everything else of the interface must work.

#include <zave/peltrix.h>

#include <cstdio>
#include <vector>

namespace {

// Running count of failed checks; the exit status at the end is 0 only when it stays zero.
int failures = 0;

// Prints and counts a failure instead of stopping, so every later check still runs and all
// failures are reported in one pass.
void Check(bool condition, const char* what)
{
    if (!condition) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main()
{
    // Declared outside the inner block so the copy outlives the interface; the check after the
    // block reads it once the interface is gone.
    DMPrintInfo kept;
    {
        CPeltrixInterface peltrix;
        Check(peltrix.GetSignalLength() == 1200, "signal length 1200");
        Check(peltrix.GetBasalSignalLength() == 1200, "basal signal length 1200");
        Check(peltrix.GetHearRate() == 60.0f, "heart rate 60");
        Check(peltrix.GetJSTDistance() == -1.0f, "automatic J-ST distance");
        Check(peltrix.GetQStep() == 1.0f, "QStep 1");
        Check(peltrix.GetFs() == 1.0f, "Fs 1");
        peltrix.SetFs(2.0f);
        Check(peltrix.GetFs() == 2.0f, "Fs 2");
        Check(peltrix.SetLanguage(2), "Portuguese accepted");
        Check(!peltrix.SetLanguage(3) && !peltrix.SetLanguage(-1), "languages 3 and -1 refused");
        peltrix.SetDialogTitle("Beat at 00:12:31");

        // The lead records only point into this buffer; Reset later sets those pointers back to
        // null.
        std::vector<float> samples(800, 0.0f);
        SLeadInformation* leads = peltrix.GetLeadInformation();
        for (int lead = 0; lead < peltrix::kLeadCount; ++lead) {
            leads[lead].samples = samples.data();
            leads[lead].R = 400;
            leads[lead].present[peltrix::kR] = true;
            leads[lead].previousR = -350;
        }
        peltrix.SetSignalLength(800);
        // Reading lead 11 through a fresh GetLeadInformation call shows the pointer gives the
        // records held inside the interface, not a copy.
        Check(peltrix.GetLeadInformation()[11].R == 400, "records kept by the interface");

        // Without a QApplication, StartClose returns kResultNoWindow rather than a dialog result.
        Check(peltrix.StartClose() == peltrix::kResultNoWindow, "no window without a QApplication");
        peltrix.StartPrint(peltrix::kPrintMeasurementScreen, 4);
        Check(peltrix.GetPrintInfo().picture.IsNull(), "no picture without a QApplication");
        kept = peltrix.GetPrintInfo();

        // Checked through the `leads` pointer taken before the reset: the beat fields are cleared,
        // but previousR and the signal length stay.
        peltrix.Reset();
        Check(!leads[0].present[peltrix::kR] && leads[0].samples == nullptr, "reset clears the records");
        Check(leads[0].previousR == -350, "reset keeps the previous R");
        Check(peltrix.GetSignalLength() == 800, "reset keeps the length");
    }
    Check(kept.picture.IsNull() && kept.screen == 0, "copied record");
    std::printf("%s\n", failures == 0 ? "all checks passed" : "some checks failed");
    return failures == 0 ? 0 : 1;
}
