// The program's five windows in the registry, each by its own name.
#pragma once

#include "frame/Forms.h"

class WelcomeForm;
class MainForm;
class ChangeForm;
class RecForm;
class AbtForm;

class Windows : public Forms {
    Q_OBJECT
public:
    explicit Windows(AppContext& context);
    ~Windows() override;

    // A reference to a window: creates it (and runs its Form_Load) the first time.
    WelcomeForm& welcome();
    MainForm& main();
    ChangeForm& change();
    RecForm& Rec();
    AbtForm& abt();

protected:
    std::unique_ptr<Form> create(FormId id) override;
};
