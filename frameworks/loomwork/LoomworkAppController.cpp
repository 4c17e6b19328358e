#include "frameworks/loomwork/LoomworkAppController.h"

LoomworkAppController::LoomworkAppController(QObject* parent) : QObject(parent) {}

LoomworkAppController::~LoomworkAppController() = default;

// The toolkit has no application-wide set-up of its own: the document machinery reads the file extension
// default when it needs it, after the application has registered it.
void LoomworkAppController::awakeFromNib() {}
