/*
 * Returns a factory that gathers a composer's dependencies and builds the view on each call.
 * Repositories are read from the container at that point, not when the factory is made.
 */
#include "features/composer/widgets/composer_factory.h"

#include "features/composer/services/capture_media_store.h"
#include "features/composer/widgets/home_composer.h"
#include "features/notifications/services/notification_permission_prompt.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::composer {

home::ComposerFactory makeComposerFactory(ProviderContainer& container,
                                          ComposerEnvironment environment) {
    // The container is held by reference and must outlive the factory; the environment is copied,
    // so all composers from one factory share its recorder.
    return [&container, environment](
               home::HomeCaptureSession& session,
               home::ComposerHooks hooks) -> std::unique_ptr<home::CaptureComposerView> {
        HomeComposerOptions options;
        options.embedded = hooks.embedded;
        options.newFolder = std::move(hooks.newFolder);
        options.media.deps.thoughts = container.read(notes::thoughtsRepositoryProvider);
        options.media.deps.assets = container.read(notes::mediaAssetsRepositoryProvider);
        options.media.deps.store = std::make_shared<LocalCaptureMediaStore>();
        options.media.recorder = environment.recorder;
        options.media.transcription = VoiceNoteTranscriptionService(environment.transcription);
        // Only the prompt is optional: its failure is logged and the composer is built without it,
        // while a failing repository read above passes to the caller.
        try {
            options.notificationPrompt =
                container.read(notifications::notificationPermissionPromptServiceProvider);
        } catch (const std::exception& error) {
            g_warning("composer without notification prompt: %s", error.what());
        }
        return std::make_unique<HomeComposer>(session, std::move(options));
    };
}

}  // namespace kestrova::composer
