#pragma once

namespace Vostrel
{
class ProcessorBase;

/** Second base of every product editor: remembers the processor it belongs to. */
class EditorBase
{
public:
    explicit EditorBase (ProcessorBase& processor) noexcept : processorBase (&processor) {}
    virtual ~EditorBase() = default;

    EditorBase (const EditorBase&) = delete;
    EditorBase& operator= (const EditorBase&) = delete;

protected:
    ProcessorBase* processorBase;
};
} // namespace Vostrel
