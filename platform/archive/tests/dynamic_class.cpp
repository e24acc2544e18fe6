// A class that no code constructs: only reading an archive creates it, as with the change
// entries that exist only in stored files. Its Serialize is defined here, out of line.
#include "dynamic_class.h"

namespace archive_test {

void CTestDynamic::Serialize(zave::CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << label;
    } else {
        ar >> label;
    }
}

}  // namespace archive_test
