// The identity of a rule: the fields that say which element it reacts to.
// Keys, resolution fields and extra conditions are left out on purpose, so a
// new version of a pack that changes them keeps the user's edits.

#include "model/HintKeys.h"
#include "model/Rule.h"

namespace tipwell {

QString Rule::id() const {
    const QString onName = on ? MouseActions::name(*on) : QString();
    const OptionalText* const middle[] = {&role, &subrole, &title, &titleContains,
                                          &label, &labelContains, &inside, &needs};
    qsizetype size = onName.size() + text.size() + 9 + (domId ? domId->size() + 2 : 0);
    for (const auto* part : middle) size += part->has_value() ? (*part)->size() : 0;

    QString out;
    out.reserve(size);
    out += onName;
    for (const auto* part : middle) {
        out += QLatin1Char('|');
        if (part->has_value()) out += **part;
    }
    out += QLatin1Char('|');
    out += text;
    if (domId) {
        out += QLatin1String("|#");
        out += *domId;
    }
    // overrides.json keeps rules by id: a hint text of megabytes must not
    // make it larger than the program reads back.
    return HintKeys::bounded(out);
}

}  // namespace tipwell
