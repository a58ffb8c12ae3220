package vok.host;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;

/**
 * A stand-in for the Android host activity on a desktop: it answers the game's calls the way the real
 * host does, from local data, so that the JVM road of the bridge can run without a device.
 *
 * <p>callNative: "listDeviceInfo" answers the device-information file as it stands (a flat JSON
 * object); "echo" answers its params; "calls" answers the asynchronous calls seen so far, as a JSON
 * array of "function:params" texts; "throw" throws with params as the message; others answer "".
 *
 * <p>callNativeAsync: "hideLoading" hides the (imaginary) loading screen; "callNativeVideo" plays an
 * advert, that is waits, then sends the "callNativeVideo" event with success or failure as launched;
 * "navigateProfile" shows the profile page and sends "navigateProfileClose" after the same wait;
 * "throw" throws. Events go to the "RoroCall" handler of the game object named at launch.
 */
public final class DesktopHostActivity {
    static final String VIDEO_SUCCESS =
            "{\"function\":\"callNativeVideo\",\"params\":{\"result\":\"success\",\"value\":100,"
                    + "\"redBag\":0,\"gold\":10,\"saving\":100}}";
    static final String VIDEO_FAIL = "{\"function\":\"callNativeVideo\",\"params\":{\"result\":\"fail\"}}";
    static final String PROFILE_CLOSE =
            "{\"function\":\"navigateProfileClose\",\"params\":{\"gameVoice\":true}}";

    private final Path deviceInfo;
    private final String messageTarget;
    private final boolean videoSucceeds;
    private final int delayMs;
    private final List<String> calls = new ArrayList<>();
    private volatile boolean loadingShown = true;
    private final ScheduledExecutorService timer =
            Executors.newSingleThreadScheduledExecutor(
                    r -> {
                        Thread t = new Thread(r, "desktop-host");
                        t.setDaemon(true); // never holds the game's process open
                        return t;
                    });

    private DesktopHostActivity(Path deviceInfo, String messageTarget, boolean videoSucceeds, int delayMs) {
        this.deviceInfo = deviceInfo;
        this.messageTarget = messageTarget;
        this.videoSucceeds = videoSucceeds;
        this.delayMs = delayMs;
    }

    /**
     * Starts the host as the current activity.
     *
     * @param deviceInfoPath the JSON file that "listDeviceInfo" answers
     * @param messageTarget the game object that receives the events
     * @param videoResult "success" or "fail": how every advert ends
     * @param delayMs how long an advert plays and the profile page stays open
     */
    public static void launch(String deviceInfoPath, String messageTarget, String videoResult, int delayMs) {
        if (!videoResult.equals("success") && !videoResult.equals("fail"))
            throw new IllegalArgumentException("videoResult must be \"success\" or \"fail\", not " + videoResult);
        if (delayMs < 0) throw new IllegalArgumentException("delayMs must not be negative");
        VokPlayer.currentActivity =
                new DesktopHostActivity(
                        Paths.get(deviceInfoPath), messageTarget, videoResult.equals("success"), delayMs);
    }

    public String callNative(String function, String params) {
        switch (function) {
            case "listDeviceInfo":
                try {
                    return Files.readString(deviceInfo, StandardCharsets.UTF_8);
                } catch (IOException e) {
                    throw new IllegalStateException("cannot read the device information " + deviceInfo, e);
                }
            case "echo":
                return params;
            case "calls":
                synchronized (calls) {
                    StringBuilder b = new StringBuilder("[");
                    for (int i = 0; i < calls.size(); ++i) {
                        if (i > 0) b.append(',');
                        b.append(quote(calls.get(i)));
                    }
                    return b.append(']').toString();
                }
            case "throw":
                throw new IllegalStateException(params);
            default:
                return "";
        }
    }

    public void callNativeAsync(String function, String params) {
        if (function.equals("throw")) throw new IllegalStateException(params);
        synchronized (calls) {
            calls.add(function + ":" + params);
        }
        switch (function) {
            case "hideLoading":
                loadingShown = false;
                break;
            case "callNativeVideo":
                later(videoSucceeds ? VIDEO_SUCCESS : VIDEO_FAIL);
                break;
            case "navigateProfile":
                later(PROFILE_CLOSE);
                break;
            default:
                break;
        }
    }

    /** The stage call of the host test component; the desktop host only records it. */
    public void RoroGameStage(int stage) {
        synchronized (calls) {
            calls.add("RoroGameStage:" + stage);
        }
    }

    public boolean isLoadingShown() {
        return loadingShown;
    }

    private void later(String event) {
        timer.schedule(() -> VokPlayer.sendMessage(messageTarget, "RoroCall", event), delayMs, TimeUnit.MILLISECONDS);
    }

    private static String quote(String s) {
        StringBuilder b = new StringBuilder("\"");
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            if (c == '"' || c == '\\') b.append('\\').append(c);
            else if (c < 0x20) b.append(String.format("\\u%04x", (int) c));
            else b.append(c);
        }
        return b.append('"').toString();
    }
}
