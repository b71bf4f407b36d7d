#pragma once

#include "shell/StatusItemHost.h"

#include <memory>
#include <optional>

namespace tessera::test {

// A status area that keeps what it shows where the test can see it, click it and open its menu.
class FakeStatusItems final : public StatusItemHost {
public:
    struct Shown {
        int made = 0;
        int live = 0;
        // The item made last, while it is shown.
        std::optional<Item> item;
    };

    explicit FakeStatusItems(std::shared_ptr<Shown> shown)
        : m_shown(std::move(shown))
    {
    }

    std::unique_ptr<StatusItem> add(Item item) override
    {
        ++m_shown->made;
        ++m_shown->live;
        m_shown->item = std::move(item);
        return std::make_unique<Entry>(m_shown);
    }

private:
    class Entry final : public StatusItem {
    public:
        explicit Entry(std::shared_ptr<Shown> shown)
            : m_shown(std::move(shown))
        {
        }
        ~Entry() override
        {
            --m_shown->live;
            m_shown->item.reset();
        }

    private:
        std::shared_ptr<Shown> m_shown;
    };

    std::shared_ptr<Shown> m_shown;
};

}
