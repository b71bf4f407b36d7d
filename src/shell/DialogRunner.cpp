#include "DialogRunner.h"

#include <QLineEdit>

namespace tessera {
namespace {

class ModalRunner final : public DialogRunner {
public:
    Answer run(const Alert::Content& content, QWidget* above) override
    {
        Alert alert(content, above);
        Answer answer;
        answer.response = alert.exec();
        if (alert.field())
            answer.text = alert.field()->text();
        return answer;
    }
};

}

DialogRunner& DialogRunner::modal()
{
    // Stateless: every alert lives on the stack of its own run.
    static ModalRunner runner;
    return runner;
}

}
