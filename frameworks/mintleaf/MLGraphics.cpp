/*
 * Each setter applies a colour defined in the header to the current drawing context.
 */
#include "frameworks/mintleaf/MLGraphics.h"

void MLGraphics::setColorBlack()
{
    blackColor().set();
}

void MLGraphics::setColorGray()
{
    grayColor().set();
}

void MLGraphics::setColorFaintBlue()
{
    faintBlueColor().set();
}

void MLGraphics::setColorFaintGray()
{
    faintGrayColor().set();
}
