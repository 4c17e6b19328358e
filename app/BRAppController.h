#pragma once

#include "frameworks/loomwork/LoomworkAppController.h"

// Pelion's application controller: registers the factory default of the document file extension.
class BRAppController : public LoomworkAppController
{
    Q_OBJECT

public:
    using LoomworkAppController::LoomworkAppController;

    void awakeFromNib() override;
};
