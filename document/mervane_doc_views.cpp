// What the signal views ask of the study document.

#include "mervane_doc.h"

#include "zave/log.h"

#include <string>

void CMervaneDoc::AddBookMark(int kind, DWORD position)
{
    // The bookmark list and its marks on the review view come with the tags and bookmarks;
    // until then the lost data is at least on record for the technician.
    zave::log::Warning("Acquisition data lost: bookmark of kind " + std::to_string(kind) + " at frame " +
                       std::to_string(position));
}
