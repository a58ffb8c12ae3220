package vok.host;

/**
 * The game's player class as the host sees it. The host's activity publishes itself in
 * {@link #currentActivity} when it starts, and sends events to the game through {@link #sendMessage}.
 * The field is typed Object so that one class serves both the Android activity and the desktop test
 * host; the game calls the activity's methods by name.
 */
public final class VokPlayer {
    /** The host's current activity; null until the host has started. */
    public static volatile Object currentActivity;

    private VokPlayer() {}

    /**
     * Queues a message for the game: it is delivered on the game's main thread, between two frames, to
     * the handler named {@code method} of the components of the active object named {@code object}.
     * Safe from any thread.
     */
    public static native void sendMessage(String object, String method, String message);
}
