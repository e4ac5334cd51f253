// SPDX-License-Identifier: MIT
#pragma once

#include "Unit1.h"

#include <QTimer>

#include <memory>

namespace orvane::test {

// The main window as the program has it once the start-up fade is over, with
// the poll stopped so that nothing changes under a test; it is the program's
// Form1 while it lives.
inline std::unique_ptr<TForm1> makeSteadyForm()
{
    auto form = std::make_unique<TForm1>();
    form->tmr1->stop();
    form->tmr2->stop();
    form->setAlphaBlendValue(255);
    form->show();
    Form1 = form.get();
    return form;
}

} // namespace orvane::test
