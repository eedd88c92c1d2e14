// Watching the rule files and the debounced reload.

#include "app/Core.h"

namespace tipwell {

// Built with the rule-file watching work.
void Core::watchRuleFiles() {}

// Built with the rule-file watching work.
void Core::scheduleReload() {}

}  // namespace tipwell
