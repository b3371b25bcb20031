/*
 * Replays held rows through this form's own virtual calls by default.
 */
#include "app/output/OutputForm.h"

#include "app/output/HeldRows.h"

namespace rayfold {

bool OutputForm::writeHeld(const HeldRows& rows) {
    return rows.tellTo(*this);
}

}  // namespace rayfold
