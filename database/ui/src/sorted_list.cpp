/*
 * Orders list texts by their search-folded form and breaks ties by the exact text.
 */
#include "zave/database/ui/sorted_list.h"

#include "zave/database/catalogue.h"

int CompareListTexts(const QString& a, const QString& b)
{
    const int folded = FoldForSearch(a).compare(FoldForSearch(b));
    return folded != 0 ? folded : a.compare(b);
}
