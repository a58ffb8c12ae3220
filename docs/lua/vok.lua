---@meta
-- The script API for the Lua language server, generated from the registrations by
-- `vok-api --luals`: do not edit (docs/lua-api.md says how to regenerate it).

---The scripts' way into the asset catalog: foreground loads are counted on Launcher.Instance.addressTask, and background preloads wait while any runs.
---@class AddressableExtension
AddressableExtension = {}

---Loads the scene of key; onCompleted runs when it is in place.
---@param key string
---@param onCompleted? ACTION Default nil.
---@param loadMode? engine.LoadSceneMode Default LoadSceneMode.Single.
---@param activateOnLoad? boolean Default true.
---@param priority? integer Default 100.
---@return AsyncOperationHandle?
function AddressableExtension.LoadScene(key, onCompleted, loadMode, activateOnLoad, priority) end

---Loads every asset that key (an address or a label) matches; callback gets each one.
---@param key string
---@param callback? ACTION_ENGINEOBJECT Default nil.
---@return AsyncOperationHandle?
function AddressableExtension.LoadObject(key, callback) end

---Makes the prefab of key at position; callback gets the new object, or nil when it failed.
---@param key string
---@param position engine.Vector3
---@param rotation engine.Quaternion
---@param callback? ACTION_ENGINEOBJECT Default nil.
---@param parent? engine.Transform Default nil.
---@param trackHandle? boolean Default true.
---@return AsyncOperationHandle?
function AddressableExtension.InstantiateObject(key, position, rotation, callback, parent, trackHandle) end

---Releases the instance of an InstantiateObject handle; an invalid handle is ignored.
---@param handle AsyncOperationHandle
function AddressableExtension.ReleaseInstanceHandle(handle) end

---Loads key in the background, one key at a time, while no foreground operation runs.
---@param key string
function AddressableExtension.PreloadObject(key) end

---Downloads all remote content into the cache; reports only in the log.
function AddressableExtension.Download() end

---The bridge to the Android host application.
---@class AndroidDevices : engine.Behaviour
---@field isGameProxy boolean
---@field isPass integer
AndroidDevices = {}

---Review mode: isPass is 0 and isGameProxy false.
---@return boolean
function AndroidDevices:IsShenHe() end

---The handle of an asset operation: scene load, load, instantiation.
---@class AsyncOperationHandle : engine.Object
---@field IsDone boolean (read-only)
---@field Status AsyncOperationStatus (read-only) An AsyncOperationStatus.
---@field Result engine.Object (read-only) The loaded asset, or the new object; nil while running, after a failure, or once released.
---@field PercentComplete number (read-only)
AsyncOperationHandle = {}

---The operation exists and has not been released.
---@return boolean
function AsyncOperationHandle:IsValid() end

---Gives back what the operation holds (an instance is destroyed).
function AsyncOperationHandle:Release() end

---Background music and pooled sound effects, with the two volumes kept in the settings store.
---@class AudioPlayer : engine.Behaviour
---@field BgmVolume number The music's volume, 0 to 1, stored as "bgmVolume".
---@field EffectVolume number The effects' volume, 0 to 1, stored as "effectVolume".
---@field Instance AudioPlayer
AudioPlayer = {}

---Reads the stored volumes; the boot calls it.
function AudioPlayer:Init() end

---Loops the music of the clip key in place of what plays.
---@param clip string
function AudioPlayer:PlayBGM(clip) end

---Plays the sound effect of the clip key and returns its number (never 0).
---@param clip string
---@param loop? boolean Default false.
---@return integer
function AudioPlayer:PlayEffect(clip, loop) end

---@param id integer
function AudioPlayer:StopEffect(id) end

---Mutes the effect of that number, which goes on playing.
---@param id integer
function AudioPlayer:QuietEffect(id) end

---@param id integer
function AudioPlayer:UnQuietEffect(id) end

function AudioPlayer:StopAllEffect() end

---The device bridge's contract, which AndroidDevices and FakeDevices implement.
---@class BaseDevices
BaseDevices = {}

function BaseDevices:Init() end

---Asks the host for the device information and replaces the dictionary.
function BaseDevices:ListDeviceInfo() end

---Calls the host's callNative and returns its answer.
---@param function string
---@param _params string
---@return string
function BaseDevices:CallNative(function, _params) end

---Calls the host's callNativeAsync; any outcome comes back as a host event.
---@param function string
---@param _params string
function BaseDevices:CallNativeAsync(function, _params) end

---A copy of the device information.
---@return table<string, string>
function BaseDevices:GetDeviceInfos() end

---The device information under key, or defaultValue.
---@param key string
---@param defaultValue string
---@return string
function BaseDevices:GetDeviceInfo(key, defaultValue) end

---The environment name: "test", "debug", "adLog", "production"...
---@return string
function BaseDevices:GetENV() end

---@return string
function BaseDevices:GetAccessKey() end

---Engine-object helpers: the null test, deferred destruction, reachability and memory clean-up.
---@class Core
Core = {}

---True for nil and for an object that has been destroyed.
---@param obj any
---@return boolean
function Core.IsNull(obj) end

---Destroys a live object after delay seconds of game time (0: at the end of the frame).
---@param obj any
---@param delay? number Default 0.
function Core.Destroy(obj, delay) end

---0 not reachable, 1 through a local network (Wi-Fi, cable), 2 through the carrier's data network.
---@return integer
function Core.GetNetworkReachability() end

---Script tick, unloading of unused assets, then a full collection of the scripts' garbage.
function Core.GC() end

---@class D3Anchors : engine.Behaviour
D3Anchors = {}

---@param arg1 number
---@param arg2 number
---@param arg3 engine.Transform
function D3Anchors:Anchors(arg1, arg2, arg3) end

---The simulated host of desktop runs: adverts and the profile page as panels of its own.
---@class FakeDevices : engine.Behaviour
---@field adsPanel engine.GameObject
---@field ProfilePanel engine.GameObject
FakeDevices = {}

---Always false.
---@return boolean
function FakeDevices:IsShenHe() end

---@class FixedCameraToWidth : engine.Behaviour
---@field bgWidth number
---@field bgHeight number
---@field D3Anchors D3Anchors[]
FixedCameraToWidth = {}

---The frame meter: writes the smoothed frame rate into its text.
---@class FpsUpdater : engine.Behaviour
---@field fpsText engine.Text
FpsUpdater = {}

---The build constants, which scripts also find in RuntimeContext.
---@class GameConst
---@field Name string (read-only)
---@field CHANNEL_ID string (read-only) The distribution-channel code, two lower-case letters.
---@field DefaultAppVersion string (read-only)
GameConst = {}

---Helpers on scene objects: get-or-add of a component, and delayed callbacks.
---@class GameObjectExtend
GameObjectExtend = {}

---The object's component of the class named type; one is added when it has none.
---@param go engine.GameObject
---@param type string
---@return engine.Component?
---@overload fun(type: string, go: engine.GameObject): engine.Component?
function GameObjectExtend.GetOrAddCompont(go, type) end

---Calls action after seconds of game time, unless the object goes first; returns the sequence's handle.
---@param go engine.GameObject
---@param seconds number
---@param action ACTION
---@return integer
function GameObjectExtend.WaitForSeconds(go, seconds, action) end

---Stops the delayed callback of that handle.
---@param go engine.GameObject
---@param ie integer
function GameObjectExtend.StopCoroutine(go, ie) end

---Stops every delayed callback of the object.
---@param go engine.GameObject
function GameObjectExtend.StopAllCoroutines(go) end

---Static helpers: tweens, animations, delayed callbacks, formatting, colours, the model preview and web pictures.
---@class GameUtils
GameUtils = {}

---Fades the alpha of the image's colour to endValue over duration seconds, then calls callback.
---@param target engine.Image
---@param endValue number
---@param duration number
---@param callback? ACTION Default nil.
function GameUtils.DOFadeImage(target, endValue, duration, callback) end

---Fades the alpha of the material's main colour to endValue, then calls callback.
---@param target engine.Material
---@param endValue number
---@param duration number
---@param callback? ACTION Default nil.
function GameUtils.DOFadeMaterial(target, endValue, duration, callback) end

---Moves the node to the world position endValue, then calls callback.
---@param transform engine.Transform
---@param endValue engine.Vector3
---@param duration number
---@param callback? ACTION Default nil.
function GameUtils.DOMove(transform, endValue, duration, callback) end

---Moves the node to the local position endValue, then calls callback.
---@param transform engine.Transform
---@param endValue engine.Vector3
---@param duration number
---@param callback? ACTION Default nil.
function GameUtils.DOLocalMove(transform, endValue, duration, callback) end

---Turns the node, the short way round, to the world rotation of the Euler angles endValue (degrees).
---@param transform engine.Transform
---@param endValue engine.Vector3
---@param duration number
---@param callback? ACTION Default nil.
function GameUtils.DORotate(transform, endValue, duration, callback) end

---Turns the node to the world rotation endValue, then calls callback.
---@param transform engine.Transform
---@param endValue engine.Quaternion
---@param duration number
---@param callback? ACTION Default nil.
function GameUtils.DORotateQuaternion(transform, endValue, duration, callback) end

---Scales the node to the local scale endValue, then calls callback.
---@param transform engine.Transform
---@param endValue engine.Vector3
---@param duration number
---@param callback? ACTION Default nil.
function GameUtils.DOScale(transform, endValue, duration, callback) end

---Ends the node's tweens; with complete, each first reaches its end value and calls its callback.
---@param transform engine.Transform
---@param complete? boolean Default false.
function GameUtils.DOKill(transform, complete) end

---Plays a skeleton animation on track 0; callback runs at the end of every loop, or at once without a skeleton.
---@param gameObject engine.GameObject
---@param name string
---@param loop boolean
---@param callback? ACTION Default nil.
function GameUtils.PlaySpineAnim(gameObject, name, loop, callback) end

---The object's animator jumps to the state name; nothing without an animator.
---@param go engine.GameObject
---@param name string
function GameUtils.PlayAnimator(go, name) end

---Sets the trigger name on the object's animator; nothing without an animator.
---@param go engine.GameObject
---@param name string
function GameUtils.SetAnimatorTrigger(go, name) end

---Composite formatting: {index[,alignment][:format]} items replaced by the arguments.
---@param format string
---@param objs any[]
---@return string
---@overload fun(format: string, ...: any): string
function GameUtils.StringFormat(format, objs) end

---A random direction of length 1.
---@return engine.Vector2
function GameUtils.RandomDir() end

---The colour of "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name; (0, 0, 0, 0) for anything else.
---@param htmlString string
---@return engine.Color
function GameUtils.TryParseHtmlString(htmlString) end

---Shows the model at path in the object's model preview, as a silhouette when isShadow.
---@param gameObject engine.GameObject
---@param path string
---@param isShadow boolean
function GameUtils.Show3DImage(gameObject, path, isShadow) end

---Fetches the picture at url and shows it in image once it arrives; failures leave the image as it is.
---@param url string
---@param image engine.Image
function GameUtils.DownloadSprite(url, image) end

---The request sign of "user-timestamp-param1-param2", for the header "sign" of a signed call.
---@param param1 string
---@param param2 string
---@return string
function GameUtils.GenSign(param1, param2) end

---Milliseconds since 1970-01-01 00:00 UTC, now.
---@return integer
---@overload fun(dt: table<string, any>): integer
function GameUtils.GetUnixTimeStamp() end

---Calls action after seconds of game time, unless the object goes first; returns the sequence's handle.
---@param go engine.GameObject
---@param seconds number
---@param action ACTION
---@return integer
function GameUtils.WaitForSeconds(go, seconds, action) end

---Stops the delayed callback of that handle.
---@param go engine.GameObject
---@param ie integer
function GameUtils.StopCoroutine(go, ie) end

---Stops every delayed callback of the object.
---@param go engine.GameObject
function GameUtils.StopAllCoroutines(go) end

---The one pointer turned into click, down, up, drag and long-press events, kept off the user interface.
---@class InputManager : engine.Object
---@field input _BaseInput (read-only) The pointer source, read raw by the picking.
---@field eventDelegate ACTION[] (read-only) Eight empty slots: its length bounds the event numbers.
---@overload fun(): InputManager
InputManager = {}

---Adds action as a listener of the event (or moves it to the end); numbers past 7 are ignored.
---@param eventEnum InputEventEnum
---@param action ACTION
function InputManager:AddEvent(eventEnum, action) end

---Removes the listener that the same function added.
---@param eventEnum InputEventEnum
---@param action ACTION
function InputManager:RemoveEvent(eventEnum, action) end

---The frame's processing; the boot component runs it every frame.
function InputManager:Update() end

---Ends a tracked press when pause is true (no click).
---@param pause boolean
function InputManager:OnApplicationPause(pause) end

---The boot component and the shell's service registry: Launcher.Instance and its fields.
---@class Launcher : engine.Behaviour
---@field Instance Launcher The boot component of the run.
---@field inputManager InputManager
---@field mainVersion string "1": the request queue's log lines name each request with "_v" and this.
---@field NetLogic NetLogic The request queue to the game server.
---@field UI engine.GameObject
---@field BaseCanvas engine.GameObject
---@field PopCanvas engine.GameObject
---@field LoadingCanvas engine.GameObject
---@field BlockCanvas engine.GameObject
---@field FakeAdsCanvas engine.GameObject
---@field DebugConsole engine.GameObject
---@field FPSCanvas engine.GameObject
---@field loadingFillBar engine.Image
---@field LocalNetData LocalNetData
---@field AudioPlayer AudioPlayer
---@field ConfigData string The text of the member "result" of the server's answer to /game/config.
---@field UserLocalData string The whole answer text of /game/message.
---@field _LuaFuncDevicesEvent ACTION_STRING The scripts' DevicesEvent, through which host events arrive; nil until the scripts take over.
---@field devices BaseDevices The device bridge: AndroidDevices, or FakeDevices without a host.
---@field curKey any The asset key being preloaded, or waiting to be; nil when none.
---@field preloadQueue string[] The keys waiting for preload, bottom of the stack first: the last is preloaded next.
---@field addressTask integer Foreground asset operations in flight; preloads wait while it is above 0.
---@field serverErrorPanel engine.GameObject
Launcher = {}

---The level's generator: spawning, shuffling, releasing and picking the heap.
---@class LevelGen : engine.Behaviour
---@field SelectGameObject engine.GameObject The selection; setting it highlights (and lifts a waiting object).
---@field Instance LevelGen
---@field genPos engine.GameObject
---@field CheckBox engine.Collider[]
---@field layerMask integer
---@field raycastlayer integer
---@field IgnoreLayer integer
---@field selectShader engine.Shader
---@field _OutlineWidth integer
---@field _OutlineColor integer
---@field _LightColor integer
---@field _MaskColor integer
---@field _MaskTex_ST integer
---@field genObjs engine.GameObject[]
---@field genCount integer
---@field selectGameObject engine.GameObject
---@field force engine.Vector3
LevelGen = {}

---Spawns one object per physics step, the last entry first; callback after LevelObj.time.
---@param genData string[]
---@param ObjId integer
---@param OnGen ACTION_GAMEOBJECT
---@param isGuide boolean
---@param callback? ACTION Default nil.
function LevelGen:Gen(genData, ObjId, OnGen, isGuide, callback) end

---@param go engine.GameObject
function LevelGen:Del(go) end

---Releases every object spawned since the last clear.
function LevelGen:ClearnGen() end

---Clears LevelGen.Instance, then releases every spawned object.
function LevelGen:Destroy() end

---Shuffles the objects waiting in the heap.
function LevelGen:DaLuan() end

---Picking on: OnClick gets the ObjId of each object picked and released.
---@param OnClick ACTION_INT
function LevelGen:BeginCheck(OnClick) end

function LevelGen:EndCheck() end

---One picking pass.
function LevelGen:Check() end

---The step the engine runs after every frame update: one picking pass (Check).
function LevelGen:LateUpdate() end

---The first user-interface element under the screen point position, or nil.
---@param position engine.Vector2
---@return engine.GameObject?
function LevelGen:GetFirstPickGameObject(position) end

---@param go engine.GameObject
function LevelGen:DisClick(go) end

---@param go engine.GameObject
function LevelGen:EnClick(go) end

---@param go engine.GameObject
---@param target engine.Vector3
function LevelGen:FlyToPos(go, target) end

---@param go engine.GameObject
---@param target engine.Vector3
---@param dur number
function LevelGen:MoveToPos(go, target, dur) end

---One object of a level's heap: a state machine advanced every physics step.
---@class LevelObj : engine.Behaviour
---@field State LevelObj.LevelObjState (read-only) The state of the state machine, a LevelObj.LevelObjState.
---@field InitSize number
---@field time number
---@field daLuanTime1 number
---@field daLuanTime2 number
---@field daLuanTime3 number
---@field walkSpeed number
---@field fly1Time number
---@field fly2Time number
---@field moveToPosTime number
---@field selectIdleTime1 number
---@field selectIdleTime2 number
---@field idleTime1 number
---@field idleTime2 number
---@field OutlineWidth number
---@field OutlineColor engine.Color
---@field LightColor engine.Color
---@field MaskColor engine.Color
---@field maxScale number
---@field ObjId integer
---@field ObjType string
---@field boundSize engine.Vector3
---@field size number
---@field layerMask integer
LevelObj = {}

---Grows the object in from InitSize over LevelObj.time.
function LevelObj:Init() end

---Starts the shuffle when the object waits in the heap.
function LevelObj:DaLuan() end

function LevelObj:Select() end

---Turns the object into a wandering figure.
function LevelObj:Idle() end

---Flies up above the slot at target, upright and shrinking, then drops into it.
---@param target engine.Vector3
function LevelObj:FlyToPos(target) end

---A straight move; dur becomes the shared moveToPosTime.
---@param target engine.Vector3
---@param dur number
function LevelObj:MoveToPos(target, dur) end

---Shows the highlight materials; go is not used.
---@param go engine.GameObject
function LevelObj:ChangeMaterial(go) end

---Restores the materials from before the first highlight; go is not used.
---@param go engine.GameObject
function LevelObj:ResetMaterial(go) end

---Canned answers in place of the game server: each text asset answers the path its name spells.
---@class LocalNetData : engine.Behaviour
---@field data engine.TextAsset[] The text assets of the answers, as the scene gave them; read by Init.
LocalNetData = {}

---Builds the table of answers from data, once.
function LocalNetData:Init() end

---After 0.05 s of game time calls cb with Get(name); data, fail and head are not used.
---@param name string
---@param data? table<string, string>? Default nil.
---@param cb? ACTION_STRING Default nil.
---@param fail? ACTION_INT Default nil.
---@param head? table<string, string>? Default nil.
function LocalNetData:CallCloudFunction(name, data, cb, fail, head) end

---The text stored under the path name, or {"error":404}.
---@param name string
---@return string
function LocalNetData:Get(name) end

---The last element of the "AccessKey" asset, or "" without one.
---@return string
function LocalNetData:GetAccessKey() end

---@return string
function LocalNetData.GetAccessKeyEditor() end

---The shell's Lua environment: globals looked up as callbacks, chunks run, the periodic tick.
---@class LuaScriptMgr : engine.Object
---@field Instance LuaScriptMgr
---@overload fun(): LuaScriptMgr
LuaScriptMgr = {}

---Defines RuntimeContext, then requires the module entryFileName.
---@param entryFileName string
function LuaScriptMgr:Startup(entryFileName) end

---Runs str as one chunk named chunkName; its error reaches the caller.
---@param str string
---@param chunkName string
function LuaScriptMgr:DoString(str, chunkName) end

---The periodic tick: releases what the host dropped and checks the objects scripts hold.
function LuaScriptMgr:Update() end

---The current Lua call stack as text.
---@return string
function LuaScriptMgr:Traceback() end

---The global as a callback without arguments (nil when there is none).
---@param funcName string
---@return ACTION
function LuaScriptMgr:GetFunction(funcName) end

---@param funcName string
---@return ACTION_SYSOBJECT
function LuaScriptMgr:GetFunctionObj(funcName) end

---@param funcName string
---@return ACTION_BOOL
function LuaScriptMgr:GetFunctionBool(funcName) end

---@param funcName string
---@return ACTION_FLOAT
function LuaScriptMgr:GetFunctionFloat(funcName) end

---@param funcName string
---@return ACTION_INT
function LuaScriptMgr:GetFunctionInt(funcName) end

---@param funcName string
---@return ACTION_STRING
function LuaScriptMgr:GetFunctionString(funcName) end

---The global key as a host value (an error for a table or a function).
---@param key string
---@return any
function LuaScriptMgr:GetFromLua(key) end

---Looks the global up now and calls it.
---@param funcName string
---@overload fun(self: LuaScriptMgr, funcName: string, arg: boolean)
---@overload fun(self: LuaScriptMgr, funcName: string, arg: any)
function LuaScriptMgr:CallFunction(funcName) end

---@param funcName string
---@param args string
function LuaScriptMgr:CallFunctionString(funcName, args) end

---Tap picking in the main city: the tapped collider's object on each release.
---@class MainCityClick : engine.Behaviour
---@field Instance MainCityClick
---@field layerMask integer
MainCityClick = {}

---@param OnClick ACTION_GAMEOBJECT
function MainCityClick:BeginCheck(OnClick) end

function MainCityClick:EndCheck() end

---The primary mouse button as the pointer.
---@class MouseInput : _BaseInput
---@overload fun(): MouseInput
MouseInput = {}

---The request queue to the game server: one request at a time, three tries each.
---@class NetLogic : engine.Object
---@field Head table<string, string> Write-only: replaces the headers sent with every request (sorted by name).
NetLogic = {}

---Queues a POST of the form fields data to the server's path name; success gets the answer, fail the result code after three failed tries.
---@param name string
---@param data? table<string, string>? Default nil.
---@param success? ACTION_STRING Default nil.
---@param fail? ACTION_INT Default nil.
---@param head? table<string, string>? Default nil.
function NetLogic:CallCloudFunction(name, data, success, fail, head) end

---Sends the held request again after its final failure.
function NetLogic:Retry() end

---Sends the current request once more, counting a try; nothing when there is none.
function NetLogic:SendWebRequest() end

---Encryption of short texts with the game server's public key, for request signs.
---@class RSA
RSA = {}

---The Base64 ciphertext of data (at most 53 bytes); logs the text and the result.
---@param data string
---@return string
function RSA.Encrypt(data) end

RemoteContent = {}

---The content server's address for the environment and the application version.
---@class RemoteContent.AddressableURL
---@field URL string (read-only) InitUrl() on every read.
---@field url string The address the last InitUrl made.
RemoteContent.AddressableURL = {}

---The base address followed by "<env>/<version with _ for .>/"; stored in url and logged.
---@return string
function RemoteContent.AddressableURL.InitUrl() end

---@class SafeArea : engine.Behaviour
SafeArea = {}

---The lifecycle bridge: starts the entry module when added, then forwards the engine's moments.
---@class Script : engine.Behaviour
Script = {}

---@class Show3DImage : engine.Behaviour
---@field modelPath string
---@field genPos engine.Object
---@field rawImage engine.RawImage
---@field camera engine.Camera
Show3DImage = {}

---@param arg1 string
---@param arg2 boolean
function Show3DImage:ShowModel(arg1, arg2) end

---@class TextOutline : engine.Behaviour
TextOutline = {}

---A single finger as the pointer; any other number of fingers reads as none.
---@class TouchInput : _BaseInput
---@overload fun(): TouchInput
TouchInput = {}

---Completes the tweens of its object's node when the object is destroyed.
---@class TweeningExten : engine.Behaviour
TweeningExten = {}

---A passive description of a user-interface view, filled in the scene for the scripts.
---@class UIView : engine.Behaviour
---@field path string
---@field isPanel boolean
---@field weightAry any[] The view's named objects, as records {name, obj}.
UIView = {}

---Runs the delayed callbacks of its object and stops them when the object is destroyed.
---@class WaitExtend : engine.Behaviour
WaitExtend = {}

---Calls action after seconds of game time; returns the sequence's handle.
---@param seconds number
---@param action ACTION
---@return integer
function WaitExtend:WaitForSeconds(seconds, action) end

---The logging facade: trace and info at information level, warning, error and exceptions at error level.
---@class XDebug
XDebug = {}

---@param logStr string
function XDebug.LogTrace(logStr) end

---@param logStr string
function XDebug.LogInfo(logStr) end

---format with {0}, {1}, ... replaced by the values after it: nil as nothing, booleans, numbers, strings, vectors, objects by their name.
---@param format string
---@param ... any
function XDebug.LogInfoFormat(format, ...) end

---@param logStr string
function XDebug.LogDebugException(logStr) end

---@param logStr string
function XDebug.LogWarning(logStr) end

---@param logStr string
function XDebug.LogError(logStr) end

---@param logStr string
function XDebug.LogException(logStr) end

---Does nothing.
---@param key string
function XDebug.BegMetric(key) end

---Does nothing.
---@param subKey string
---@param key string
---@param userdata string
---@param bucket string
function XDebug.PeekMetric(subKey, key, userdata, bucket) end

---Does nothing.
---@param key string
---@param userdata string
---@param bucket string
function XDebug.EndMetric(key, userdata, bucket) end

---Does nothing.
---@param key string
---@param value string
---@param userdata string
---@param bucket string
function XDebug.LogDataString(key, value, userdata, bucket) end

---The one pointer, read raw each frame: no user-interface filtering, no gestures.
---@class _BaseInput : engine.Object
---@field Down boolean (read-only) The pointer went down in this frame.
---@field Up boolean (read-only) The pointer went up, or was cancelled, in this frame.
---@field Press boolean (read-only) The pointer is down now.
---@field mousePosition engine.Vector2 (read-only) Where it is, in screen pixels from the bottom left.
---@overload fun(): _BaseInput
_BaseInput = {}

---Does nothing.
function _BaseInput:Update() end

engine = {}

---Plays the states of its controller on the model under its object, blending on transitions.
---@class engine.Animator : engine.Behaviour
---@field speed number A factor on this animator's time; 0 holds it.
---@field controller engine.AnimatorController The controller asset: states, clips and transitions.
---@field currentState string (read-only) The name of the state playing (the one faded to during a transition).
---@field isInTransition boolean (read-only) Whether it is blending from one state into another.
---@field normalizedTime number (read-only) How far the current state has played: 1 is one length of its clip.
engine.Animator = {}

---Switches to the state of that name at once, from its start.
---@param stateName string
function engine.Animator:Play(stateName) end

---Sets a trigger: the first transition waiting for it fires, and the trigger is used up.
---@param name string
function engine.Animator:SetTrigger(name) end

---Clears a trigger that no transition has used yet.
---@param name string
function engine.Animator:ResetTrigger(name) end

---Whether the current state has that name.
---@param stateName string
---@return boolean
function engine.Animator:IsInState(stateName) end

---An animation asset: an animator's states, their clips and the transitions between them.
---@class engine.AnimatorController : engine.Object
engine.AnimatorController = {}

---The running game.
---@class engine.Application
---@field platform string (read-only) "Android", "Linux", "Windows" or "macOS".
---@field isMobilePlatform boolean (read-only) Whether it runs on a phone.
---@field persistentDataPath string (read-only) The folder of the user's data, which survives updates; empty when the game keeps none.
engine.Application = {}

---Ends the game after the current frame.
function engine.Application.Quit() end

---A component that receives the engine's moments while enabled.
---@class engine.Behaviour : engine.Component
---@field enabled boolean A disabled behaviour gets no Update or other per-frame moment.
---@field isActiveAndEnabled boolean (read-only) Enabled, and its object active in the hierarchy.
engine.Behaviour = {}

---A box in the object's space.
---@class engine.BoxCollider : engine.Collider
---@field center engine.Vector3 The box's centre, in the object's space.
---@field size engine.Vector3 Its edge lengths; negative ones count as their magnitude.
engine.BoxCollider = {}

---A pressable element: the pointer going down and up on it (or on a graphic under it) clicks it.
---@class engine.Button : engine.Behaviour
---@field interactable boolean A button that is not interactable ignores the pointer and shows its disabled colour.
---@field targetGraphic engine.Graphic The graphic whose tint shows the state; the first graphic of its object when nil.
---@field onClick engine.UIEvent (read-only) What a click calls: button.onClick:AddListener(fn).
---@field isPressed boolean (read-only) Whether the pointer holds it down now.
engine.Button = {}

---Short for onClick:AddListener(fn).
---@param fn ACTION
---@return integer
function engine.Button:AddListener(fn) end

---Short for onClick:RemoveListener(id).
---@param id integer
function engine.Button:RemoveListener(id) end

---Short for onClick:RemoveAllListeners().
function engine.Button:RemoveAllListeners() end

---Clicks it as the pointer would, when it is interactable.
function engine.Button:Press() end

---Draws the scene as seen from its object, looking along its forward axis, into its target texture or the screen. Screen points are in pixels from the bottom-left corner.
---@class engine.Camera : engine.Behaviour
---@field fieldOfView number Vertical field of view, in degrees.
---@field nearClipPlane number The nearest distance drawn.
---@field farClipPlane number The farthest distance drawn.
---@field depth number Cameras draw in increasing depth order.
---@field clearFlags engine.CameraClearFlags What is cleared before drawing.
---@field backgroundColor engine.Color The colour cleared to.
---@field cullingMask integer Bit n set: objects on layer n are drawn.
---@field rect engine.Rect The part of the target drawn into, in fractions of its size.
---@field pixelRect engine.Rect (read-only) The part of the target drawn into, in pixels.
---@field pixelWidth integer (read-only) The width drawn into, in pixels.
---@field pixelHeight integer (read-only) The height drawn into, in pixels.
---@field aspect number (read-only) Width over height of what it draws into.
---@field targetTexture engine.RenderTexture (read-only) The render texture it draws into, or nil for the screen.
---@field main engine.Camera (read-only) The first active, enabled camera whose object is tagged "MainCamera", or nil.
---@field allCameras engine.Camera[] (read-only) Every active, enabled camera, in the order they draw.
engine.Camera = {}

---The ray from the near plane through a screen point (x, y in pixels; z is ignored): what a tap at that point picks.
---@param position engine.Vector3
---@return engine.Ray
---@overload fun(self: engine.Camera, position: engine.Vector2): engine.Ray
function engine.Camera:ScreenPointToRay(position) end

---Where a world point appears: x, y in pixels and z its distance in front of the camera.
---@param position engine.Vector3
---@return engine.Vector3
function engine.Camera:WorldToScreenPoint(position) end

---The root of a user interface: draws the graphics below it over the scene, scaled to the screen.
---@class engine.Canvas : engine.Behaviour
---@field referenceResolution engine.Vector2 The size the interface is laid out for, in canvas units.
---@field screenMatchMode engine.ScreenMatchMode How that size is fitted to the screen.
---@field matchWidthOrHeight number With MatchWidthOrHeight: 0 follows the width, 1 the height.
---@field sortingOrder integer Canvases draw in increasing order.
---@field scaleFactor number (read-only) Pixels per canvas unit.
---@field size engine.Vector2 (read-only) The canvas's size in canvas units.
engine.Canvas = {}

---The shape of an object for the physics world. It belongs to the nearest rigid body on its object or above it, or is static without one.
---@class engine.Collider : engine.Component
---@field enabled boolean A disabled collider takes no part in collisions or queries.
---@field attachedRigidbody engine.Rigidbody (read-only) The rigid body it belongs to, or nil when it is static.
---@field bounds engine.Bounds (read-only) The world-aligned box around it, as its settings and transform are now.
engine.Collider = {}

---A part of a scene object.
---@class engine.Component : engine.Object
---@field gameObject engine.GameObject (read-only) The object the component is attached to.
---@field transform engine.Transform (read-only) The Transform of that object.
---@field tag string (read-only) The tag of that object.
engine.Component = {}

---The first component of the class named type ("engine.Button" or "Button"), or nil; nil too for a name that is no component class.
---@param type string
---@return engine.Component?
function engine.Component:GetComponent(type) end

---Every component of the class named type, in the order they were added.
---@param type string
---@return engine.Component[]
function engine.Component:GetComponents(type) end

---The first component of that class on the object or below it, depth first; inactive objects are skipped unless includeInactive.
---@param type string
---@param includeInactive? boolean Default false.
---@return engine.Component?
function engine.Component:GetComponentInChildren(type, includeInactive) end

---Every component of that class on the object and below it, depth first.
---@param type string
---@param includeInactive? boolean Default false.
---@return engine.Component[]
function engine.Component:GetComponentsInChildren(type, includeInactive) end

---The first component of that class on the object or the nearest of its ancestors.
---@param type string
---@return engine.Component?
function engine.Component:GetComponentInParent(type) end

---Whether the object's tag is tag.
---@param tag string
---@return boolean
function engine.Component:CompareTag(tag) end

---Turns the pointer into presses and clicks of the user interface.
---@class engine.EventSystem : engine.Behaviour
---@field current engine.EventSystem (read-only) The most recently enabled event system, or nil.
---@field currentSelectedGameObject engine.GameObject The selected object, or nil.
engine.EventSystem = {}

---Whether the pointer is over something of the user interface that ray casts see.
---@return boolean
function engine.EventSystem:IsPointerOverGameObject() end

---A node of a scene: a name, a layer, an active flag, a Transform and components.
---@class engine.GameObject : engine.Object
---@field transform engine.Transform (read-only) Its Transform; every object has exactly one.
---@field layer integer 0 to 31 (a host error outside); cameras and ray casts select objects by layer.
---@field tag string A free text; "MainCamera" marks the camera that Camera.main finds.
---@field activeSelf boolean (read-only) Its own active flag.
---@field activeInHierarchy boolean (read-only) Active, and every ancestor active too: whether it takes part in the scene.
---@overload fun(name?: string): engine.GameObject
engine.GameObject = {}

---The first active object of that name in the loaded scenes, or nil.
---@param name string
---@return engine.GameObject?
function engine.GameObject.Find(name) end

---Switches its own active flag; its children follow it in the hierarchy.
---@param value boolean
function engine.GameObject:SetActive(value) end

---Attaches a new component of the class named type and returns it (Awake runs within the call); a host error for a name that is no component class, or for a Transform.
---@param type string
---@return engine.Component?
function engine.GameObject:AddComponent(type) end

---The first component of the class named type ("engine.Button" or "Button"), or nil; nil too for a name that is no component class.
---@param type string
---@return engine.Component?
function engine.GameObject:GetComponent(type) end

---Every component of the class named type, in the order they were added.
---@param type string
---@return engine.Component[]
function engine.GameObject:GetComponents(type) end

---The first component of that class on the object or below it, depth first; inactive objects are skipped unless includeInactive.
---@param type string
---@param includeInactive? boolean Default false.
---@return engine.Component?
function engine.GameObject:GetComponentInChildren(type, includeInactive) end

---Every component of that class on the object and below it, depth first.
---@param type string
---@param includeInactive? boolean Default false.
---@return engine.Component[]
function engine.GameObject:GetComponentsInChildren(type, includeInactive) end

---The first component of that class on the object or the nearest of its ancestors.
---@param type string
---@return engine.Component?
function engine.GameObject:GetComponentInParent(type) end

---Whether the object's tag is tag.
---@param tag string
---@return boolean
function engine.GameObject:CompareTag(tag) end

---A user-interface element that draws into its RectTransform and that ray casts can hit.
---@class engine.Graphic : engine.Behaviour
---@field color engine.Color The tint of what it draws.
---@field raycastTarget boolean Whether pointer ray casts (button presses, the pointer-over test) see it.
---@field material engine.Material (read-only) Its own material, or nil when it draws with the shared default.
---@field rectTransform engine.RectTransform (read-only) The RectTransform of its object.
engine.Graphic = {}

---Shows a sprite tinted by its colour, or only its colour; a filled image shows a part of itself (loading bars, timers).
---@class engine.Image : engine.Graphic
---@field sprite engine.Sprite The sprite shown, or nil for a plain colour.
---@field type engine.ImageType Simple or Filled.
---@field fillMethod engine.FillMethod The direction a filled image is cut along.
---@field fillOrigin integer 0 fills from the left (or bottom), 1 from the right (or top).
---@field fillAmount number How much of a filled image shows, clamped to 0..1.
engine.Image = {}

---Names of the 32 layers and masks of them: bit n of a mask stands for layer n. Layers 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water" and 5 "UI" are built in.
---@class engine.LayerMask
engine.LayerMask = {}

---The layer's number, or -1 when no layer has that name.
---@param layerName string
---@return integer
function engine.LayerMask.NameToLayer(layerName) end

---The layer's name; empty for an unnamed layer or a number outside 0..31.
---@param layer integer
---@return string
function engine.LayerMask.LayerToName(layer) end

---The mask of the named layers; unknown names add nothing.
---@param ... string
---@return integer
function engine.LayerMask.GetMask(...) end

---The scene's directional light, shining along its object's forward axis.
---@class engine.Light : engine.Behaviour
---@field color engine.Color The colour of the light.
---@field intensity number A factor on the colour.
engine.Light = {}

---The in-game log console: folded, a small button in a corner; open, the log window.
---@class engine.LogConsole : engine.Behaviour
---@field open boolean Whether the log window shows.
engine.LogConsole = {}

---Opens it when folded, folds it when open.
function engine.LogConsole:Toggle() end

---A shader with the values of its properties and its enabled keywords. A renderer's material is its own copy, so changing it changes no other object.
---@class engine.Material : engine.Object
---@field shader engine.Shader (read-only) The shader it draws with (nil draws nothing); its name is shader.name.
---@field color engine.Color The "_Color" property.
---@field mainTexture engine.Texture (read-only) The "_MainTex" property, or nil.
---@field renderQueue integer The draw order: lower draws first; the shader's unless assigned.
engine.Material = {}

---Sets a float property, such as "_OutlineWidth".
---@param name string
---@param value number
function engine.Material:SetFloat(name, value) end

---A float property's value: the one set here, else the shader's default, else 0.
---@param name string
---@return number
function engine.Material:GetFloat(name) end

---Sets a colour property, such as "_OutlineColor".
---@param name string
---@param value engine.Color
function engine.Material:SetColor(name, value) end

---A colour property's value: the one set here, else the shader's default, else (0, 0, 0, 0).
---@param name string
---@return engine.Color
function engine.Material:GetColor(name) end

---Sets a vector property, such as "_MaskTex_ST" (colours and vectors share their storage).
---@param name string
---@param value engine.Vector4|engine.Color
function engine.Material:SetVector(name, value) end

---A vector property's value.
---@param name string
---@return engine.Vector4
function engine.Material:GetVector(name) end

---Whether a value was set here or the shader reads the property.
---@param name string
---@return boolean
function engine.Material:HasProperty(name) end

---Switches on a shader variant, such as "OUTLINE_ON".
---@param keyword string
function engine.Material:EnableKeyword(keyword) end

---Switches a shader variant off.
---@param keyword string
function engine.Material:DisableKeyword(keyword) end

---Whether the keyword is switched on.
---@param keyword string
---@return boolean
function engine.Material:IsKeywordEnabled(keyword) end

---Triangles with their vertices, in one or more submeshes.
---@class engine.Mesh : engine.Object
---@field vertexCount integer (read-only) The number of vertices.
---@field subMeshCount integer (read-only) The number of submeshes; a renderer draws submesh n with its material n.
---@field bounds engine.Bounds (read-only) The box around the vertices, in the mesh's own space.
---@overload fun(): engine.Mesh
engine.Mesh = {}

---The triangles of a mesh, or their convex hull.
---@class engine.MeshCollider : engine.Collider
---@field sharedMesh engine.Mesh The mesh asset; scripts can clear it with nil.
---@field convex boolean Whether it is the mesh's convex hull (which a rigid body can carry) rather than its triangles.
engine.MeshCollider = {}

---Holds the mesh that the object's MeshRenderer draws.
---@class engine.MeshFilter : engine.Component
---@field mesh engine.Mesh The mesh asset, shared with every object that uses it.
engine.MeshFilter = {}

---Draws the mesh of the object's MeshFilter.
---@class engine.MeshRenderer : engine.Renderer
engine.MeshRenderer = {}

---A model asset: the nodes, meshes and skins of a glTF file.
---@class engine.Model : engine.Object
engine.Model = {}

---Builds the nodes of a model asset under its object.
---@class engine.ModelRoot : engine.Component
---@field model engine.Model The model whose nodes are built under this object.
engine.ModelRoot = {}

---Everything a script or a scene can hold: scene objects, components and assets.
---@class engine.Object
---@field name string The object's name; a scene object's is what GameObject.Find and Transform.Find look for.
---@overload fun(): engine.Object
engine.Object = {}

---A number unique to the object for the whole run.
---@return integer
function engine.Object:GetInstanceID() end

---Removes the object (a scene object with its children, or a component) at the end of the frame, or once delay seconds of game time have passed. Destroying a Transform destroys its object.
---@param obj engine.Object
---@param delay? number Default 0.
function engine.Object.Destroy(obj, delay) end

---Keeps the object (its root, with everything under it) when another scene is loaded.
---@param go engine.GameObject
function engine.Object.DontDestroyOnLoad(go) end

---A new copy of a loaded prefab, under parent (nil: at the root of the active scene); a host error for anything that is not a prefab.
---@param original engine.Object
---@param parent? engine.Transform Default nil.
---@return engine.GameObject?
---@overload fun(original: engine.Object, position: engine.Vector3, rotation: engine.Quaternion, parent?: engine.Transform): engine.GameObject?
function engine.Object.Instantiate(original, parent) end

---Queries of the physics world. A layer mask has bit n for layer n (see LayerMask); the default one skips layer 2, "Ignore Raycast". A query sees the scene as it is at the call.
---@class engine.Physics
---@field gravity engine.Vector3 The acceleration every body with useGravity gets, in metres per second squared.
---@field DefaultRaycastLayers integer (read-only) Every layer but "Ignore Raycast".
---@field AllLayers integer (read-only) Every layer.
engine.Physics = {}

---The nearest collider the ray enters within maxDistance, or nil (also without a physics world). A collider the ray starts inside is not seen.
---@param ray engine.Ray
---@param maxDistance? number Default math.huge.
---@param layerMask? integer Default -5.
---@return engine.RaycastHit?
---@overload fun(origin: engine.Vector3, direction: engine.Vector3, maxDistance?: number, layerMask?: integer): engine.RaycastHit?
function engine.Physics.Raycast(ray, maxDistance, layerMask) end

---The nearest collider that a sphere of radius moved along the ray meets, or nil; colliders it overlaps where it starts are not seen.
---@param ray engine.Ray
---@param radius number
---@param maxDistance? number Default math.huge.
---@param layerMask? integer Default -5.
---@return engine.RaycastHit?
function engine.Physics.SphereCast(ray, radius, maxDistance, layerMask) end

---The persistent settings: numbers and texts under text keys, kept in the data folder across runs. Every write is on disk when the call returns. A key holds one type at a time: reading it as another gives the default. Without an open store every call is a host error.
---@class engine.PlayerPrefs
engine.PlayerPrefs = {}

---The number stored under key, or defaultValue.
---@param key string
---@param defaultValue? number Default 0.
---@return number
function engine.PlayerPrefs.GetFloat(key, defaultValue) end

---Stores a number (32-bit float) under key, replacing whatever was there.
---@param key string
---@param value number
function engine.PlayerPrefs.SetFloat(key, value) end

---The integer stored under key, or defaultValue.
---@param key string
---@param defaultValue? integer Default 0.
---@return integer
function engine.PlayerPrefs.GetInt(key, defaultValue) end

---Stores a 32-bit integer under key, replacing whatever was there.
---@param key string
---@param value integer
function engine.PlayerPrefs.SetInt(key, value) end

---The text stored under key, or defaultValue.
---@param key string
---@param defaultValue? string Default "".
---@return string
function engine.PlayerPrefs.GetString(key, defaultValue) end

---Stores a text under key, replacing whatever was there.
---@param key string
---@param value string
function engine.PlayerPrefs.SetString(key, value) end

---Whether anything is stored under key.
---@param key string
---@return boolean
function engine.PlayerPrefs.HasKey(key) end

---Removes key and its value.
---@param key string
function engine.PlayerPrefs.DeleteKey(key) end

---Removes every key.
function engine.PlayerPrefs.DeleteAll() end

---Does nothing: every write is already saved. Kept for scripts that call it.
function engine.PlayerPrefs.Save() end

---A loaded prefab (or scene) file: engine.Object.Instantiate(prefab) builds a copy of a prefab in the scene.
---@class engine.Prefab : engine.Object
---@field file string (read-only) The file it was read from.
---@field isScene boolean (read-only) Whether it is a scene file, which Instantiate refuses.
engine.Prefab = {}

---Shows a whole texture, or the part of it uvRect gives: a camera's render texture, say.
---@class engine.RawImage : engine.Graphic
---@field texture engine.Texture The texture shown, or nil for a plain colour; scripts can clear it with nil.
---@field uvRect engine.Rect The part of the texture shown, in fractions of its size.
engine.RawImage = {}

---What a ray or sphere cast hit. It keeps its values; the objects it names read nil once destroyed.
---@class engine.RaycastHit : engine.Object
---@field point engine.Vector3 (read-only) Where the ray (or the swept sphere) touched the collider, in world space.
---@field normal engine.Vector3 (read-only) The surface normal there, unit length.
---@field distance number (read-only) Along the ray: to the point, or for a sphere cast to the sphere's centre at the contact.
---@field collider engine.Collider (read-only) The collider hit.
---@field rigidbody engine.Rigidbody (read-only) Its rigid body, or nil for a static collider.
---@field transform engine.Transform (read-only) The rigid body's transform, else the collider's.
---@field gameObject engine.GameObject (read-only) The object of that transform.
---@overload fun(): engine.RaycastHit
engine.RaycastHit = {}

---Where a user-interface element sits inside its parent's rectangle: the anchors pick a part of the parent (fractions of its size), sizeDelta grows it, the pivot is the point anchoredPosition moves. Units are canvas units.
---@class engine.RectTransform : engine.Component
---@field anchorMin engine.Vector2 The lower-left anchor, in fractions of the parent's rectangle.
---@field anchorMax engine.Vector2 The upper-right anchor, in fractions of the parent's rectangle.
---@field pivot engine.Vector2 In fractions of the element's own rectangle.
---@field anchoredPosition engine.Vector2 The pivot's offset from the anchors' reference point.
---@field sizeDelta engine.Vector2 The size minus the anchors' extent: the size itself when both anchors are one point.
---@field rect engine.Rect (read-only) The rectangle relative to the pivot, in canvas units.
---@field screenRect engine.Rect (read-only) The rectangle on the screen, in pixels from the bottom-left corner.
engine.RectTransform = {}

---Anchors it at the parent's corners with no offset: it covers its parent.
function engine.RectTransform:StretchToParent() end

---A texture that a camera draws into.
---@class engine.RenderTexture : engine.Texture
engine.RenderTexture = {}

---Draws its object with one material per submesh.
---@class engine.Renderer : engine.Behaviour
---@field materials engine.Material[] The material assets as assigned, one per submesh, shared with every renderer using them.
---@field sharedMaterial engine.Material (read-only) The first of them, or nil.
---@field material engine.Material (read-only) The first material as this renderer's own copy, made on first use: changing it changes this object only.
---@field ownMaterials engine.Material[] (read-only) Every material as this renderer's own copy, as material does for the first.
---@field bounds engine.Bounds (read-only) World-space box around what the renderer draws.
---@field isVisible boolean (read-only) Whether it takes part in drawing: enabled and its object active.
engine.Renderer = {}

---Makes its object move under physics: gravity, forces, collisions. A kinematic body moves only with its transform and pushes dynamic ones.
---@class engine.Rigidbody : engine.Component
---@field mass number In kilograms; a host error unless above 0.
---@field isKinematic boolean Switching either way leaves the body at rest where its transform is.
---@field drag number Per second: with no other force the speed decays as e^(-drag * t); a host error when negative.
---@field angularDrag number The same for the spin.
---@field useGravity boolean Whether Physics.gravity pulls it.
---@field velocity engine.Vector3 In metres per second, world space; assigning it on a kinematic body does nothing.
---@field angularVelocity engine.Vector3 In radians per second, world space.
engine.Rigidbody = {}

---Applies a force at the centre of mass, in world space.
---@param force engine.Vector3
---@param mode? engine.ForceMode Default ForceMode.Force.
function engine.Rigidbody:AddForce(force, mode) end

---Whether the body rests until something touches or moves it.
---@return boolean
function engine.Rigidbody:IsSleeping() end

---Ends its sleep.
function engine.Rigidbody:WakeUp() end

---Puts it to sleep now.
function engine.Rigidbody:Sleep() end

---The screen the game draws to, in pixels; y counts up from the bottom edge.
---@class engine.Screen
---@field width integer (read-only) In pixels.
---@field height integer (read-only) In pixels.
---@field safeArea engine.Rect (read-only) The part of the screen outside notches and system bars: where buttons stay reachable.
engine.Screen = {}

---How a material draws: its passes, the properties it reads and its keywords.
---@class engine.Shader : engine.Object
---@field renderQueue integer (read-only) The draw order of its materials unless they set their own: lower draws first.
engine.Shader = {}

---The shader of that name ("Standard", "UI/Default", ...), or nil.
---@param name string
---@return engine.Shader?
function engine.Shader.Find(name) end

---A 2D skeleton asset: bones, slots, attachments and animations.
---@class engine.SkeletonData : engine.Object
engine.SkeletonData = {}

---Draws its own mesh deformed by a list of bone transforms.
---@class engine.SkinnedMeshRenderer : engine.Renderer
---@field sharedMesh engine.Mesh The mesh asset.
---@field bones engine.Transform[] One transform per bind pose of the mesh.
---@field rootBone engine.Transform The transform the bounds follow.
engine.SkinnedMeshRenderer = {}

---A ball in the object's space; under a non-uniform scale its radius follows the largest factor.
---@class engine.SphereCollider : engine.Collider
---@field center engine.Vector3 The ball's centre, in the object's space.
---@field radius number A negative radius counts as its magnitude.
engine.SphereCollider = {}

---A rectangle of a texture with a pivot: what an Image shows.
---@class engine.Sprite : engine.Object
---@field texture engine.Texture (read-only) The texture it is cut from.
---@field rect engine.Rect (read-only) The part of the texture, in its pixels from the bottom-left corner.
---@field pivot engine.Vector2 (read-only) In fractions of the rectangle.
---@overload fun(): engine.Sprite
engine.Sprite = {}

---A text in its rectangle.
---@class engine.Text : engine.Graphic
---@field text string The text shown, UTF-8.
---@field fontSize integer From ascent to descent, in canvas units.
---@field alignment engine.TextAnchor Where the text sits in the rectangle.
---@field horizontalOverflow engine.HorizontalWrapMode Whether lines break at the rectangle's width.
---@field lineSpacing number A factor on the distance between lines.
---@field outlineWidth number The outline drawn around the glyphs (0: none); setting one gives the text a material of its own.
---@field preferredSize engine.Vector2 (read-only) The size the text takes without wrapping, in canvas units.
engine.Text = {}

---A text file of the content, exactly as stored.
---@class engine.TextAsset : engine.Object
---@field text string (read-only) The whole text.
---@field length integer (read-only) Its size in bytes.
engine.TextAsset = {}

---An image on the graphics device.
---@class engine.Texture : engine.Object
---@field width integer (read-only) In pixels.
---@field height integer (read-only) In pixels.
engine.Texture = {}

---A texture made from an image file or from pixels.
---@class engine.Texture2D : engine.Texture
engine.Texture2D = {}

---The engine's clock, in seconds. Game time runs at timeScale; unscaled time follows the real clock.
---@class engine.Time
---@field deltaTime number (read-only) The length of the last frame in game time; inside FixedUpdate, the fixed step.
---@field unscaledDeltaTime number (read-only) The length of the last frame on the real clock.
---@field smoothDeltaTime number (read-only) deltaTime averaged over the recent frames.
---@field time number (read-only) Game time since the start, at the beginning of this frame.
---@field unscaledTime number (read-only) Real time since the start, at the beginning of this frame.
---@field fixedTime number (read-only) Game time the physics steps have simulated.
---@field fixedDeltaTime number The length of one physics step; assigning anything but a number > 0 is a host error.
---@field timeScale number How fast game time runs: 1 normal, 0 paused (physics steps and timed waits stop); assigning a negative number or not a number is a host error.
---@field frameCount integer (read-only) Frames begun since the start.
---@field inFixedTimeStep boolean (read-only) Whether the code runs inside a physics step (FixedUpdate).
engine.Time = {}

---Position, rotation and scale of a scene object, and its place in the hierarchy. Angles are in degrees; x points right, y up and z forward.
---@class engine.Transform : engine.Component
---@field position engine.Vector3 In world space.
---@field localPosition engine.Vector3 Relative to the parent.
---@field rotation engine.Quaternion In world space.
---@field localRotation engine.Quaternion Relative to the parent.
---@field eulerAngles engine.Vector3 The world rotation as angles in degrees, each in 0..360.
---@field localEulerAngles engine.Vector3 The local rotation as angles in degrees, each in 0..360.
---@field localScale engine.Vector3 Relative to the parent.
---@field lossyScale engine.Vector3 (read-only) The scale in world space, approximately when a parent is rotated and scaled.
---@field forward engine.Vector3 (read-only) The object's z axis in world space, unit length.
---@field up engine.Vector3 (read-only) The object's y axis in world space, unit length.
---@field right engine.Vector3 (read-only) The object's x axis in world space, unit length.
---@field parent engine.Transform nil at the scene's root. Assigning keeps the world position; a host error when the new parent is the object itself or below it.
---@field root engine.Transform (read-only) The topmost transform above this one (itself at the root).
---@field childCount integer (read-only) The number of direct children.
engine.Transform = {}

---The child at index, counted from 0; a host error when there is none.
---@param index integer
---@return engine.Transform?
function engine.Transform:GetChild(index) end

---The child of that name, or a descendant by a path such as "Panel/Button"; nil when none.
---@param name string
---@return engine.Transform?
function engine.Transform:Find(name) end

---Moves the object under parent (nil: to the scene's root), keeping its world position, rotation and scale unless worldPositionStays is false.
---@param parent engine.Transform
---@param worldPositionStays? boolean Default true.
function engine.Transform:SetParent(parent, worldPositionStays) end

---Whether this transform is parent or somewhere below it.
---@param parent engine.Transform
---@return boolean
function engine.Transform:IsChildOf(parent) end

---The place among the parent's children, from 0.
---@return integer
function engine.Transform:GetSiblingIndex() end

---Moves it to that place among its siblings (clamped to the first and last).
---@param index integer
function engine.Transform:SetSiblingIndex(index) end

---Moves it before its siblings: drawn first in a user interface.
function engine.Transform:SetAsFirstSibling() end

---Moves it after its siblings: drawn last, on top, in a user interface.
function engine.Transform:SetAsLastSibling() end

---Moves the local position by offset.
---@param offset engine.Vector3
function engine.Transform:Translate(offset) end

---Rotates in local space by angles in degrees.
---@param eulerDegrees engine.Vector3
function engine.Transform:Rotate(eulerDegrees) end

---Turns the object so that its forward axis points at worldTarget and its up axis towards worldUp.
---@param worldTarget engine.Vector3
---@param worldUp? engine.Vector3 Default Vector3(0, 1, 0).
---@overload fun(self: engine.Transform, target: engine.Transform, worldUp?: engine.Vector3)
function engine.Transform:LookAt(worldTarget, worldUp) end

---A point of the object's local space in world space.
---@param point engine.Vector3
---@return engine.Vector3
function engine.Transform:TransformPoint(point) end

---A world point in the object's local space.
---@param point engine.Vector3
---@return engine.Vector3
function engine.Transform:InverseTransformPoint(point) end

---A local direction in world space, rotated only (its length is kept).
---@param direction engine.Vector3
---@return engine.Vector3
function engine.Transform:TransformDirection(direction) end

---A world direction in local space, rotated only.
---@param direction engine.Vector3
---@return engine.Vector3
function engine.Transform:InverseTransformDirection(direction) end

---A list of functions called in turn, such as a button's click. Functions added or removed while it calls take effect from the next call; an error in one is logged and the others still run.
---@class engine.UIEvent : engine.Object
---@field listenerCount integer (read-only) How many functions it holds.
---@overload fun(): engine.UIEvent
engine.UIEvent = {}

---Adds a function to call and returns its number for RemoveListener.
---@param fn ACTION
---@return integer
function engine.UIEvent:AddListener(fn) end

---Removes the function AddListener numbered id; other numbers do nothing.
---@param id integer
function engine.UIEvent:RemoveListener(id) end

---Removes every function.
function engine.UIEvent:RemoveAllListeners() end

---Calls every function now.
function engine.UIEvent:Invoke() end

---Poses and draws a 2D skeleton on the canvas.
---@class engine.UISkeleton : engine.Graphic
---@field scale number A factor on the skeleton's own units.
---@field skeleton engine.SkeletonData The skeleton asset it poses.
---@field animation string The animation track 0 plays when the component starts.
---@field loop boolean Whether the start animation loops.
engine.UISkeleton = {}

---Poses and draws a 2D skeleton as quads in the scene.
---@class engine.WorldSkeleton : engine.Renderer
---@field scale number Scene units per skeleton unit.
---@field skeleton engine.SkeletonData The skeleton asset it poses.
---@field animation string The animation track 0 plays when the component starts.
---@field loop boolean Whether the start animation loops.
engine.WorldSkeleton = {}

---An axis-aligned box given by its centre and extents; copied when passed.
---@class engine.Bounds
---@field center engine.Vector3
---@field extents engine.Vector3 Half the size.
---@field size engine.Vector3
---@field min engine.Vector3 (read-only)
---@field max engine.Vector3 (read-only)
---@overload fun(center: engine.Vector3, size: engine.Vector3): engine.Bounds
engine.Bounds = {}

---@param point engine.Vector3
---@return boolean
function engine.Bounds:Contains(point) end

---Grows the box, in place, to hold the point.
---@param point engine.Vector3
---@overload fun(self: engine.Bounds, bounds: engine.Bounds)
function engine.Bounds:Encapsulate(point) end

---@param min engine.Vector3
---@param max engine.Vector3
function engine.Bounds:SetMinMax(min, max) end

---A linear RGBA colour with float channels; copied when passed.
---@class engine.Color
---@field r number
---@field g number
---@field b number
---@field a number
---@field white engine.Color
---@field black engine.Color
---@field red engine.Color
---@field green engine.Color
---@field blue engine.Color
---@field yellow engine.Color
---@field cyan engine.Color
---@field magenta engine.Color
---@field gray engine.Color
---@field grey engine.Color
---@field clear engine.Color
---@operator add(engine.Color): engine.Color
---@operator sub(engine.Color): engine.Color
---@operator mul(engine.Color): engine.Color
---@operator mul(number): engine.Color
---@operator div(engine.Color): engine.Color
---@operator div(number): engine.Color
---@operator unm: engine.Color
---@overload fun(r?: number, g?: number, b?: number, a?: number): engine.Color
engine.Color = {}

---@param r number
---@param g number
---@param b number
---@param a number
function engine.Color:Set(r, g, b, a) end

---From a to b by t, which is clamped to 0..1.
---@param a engine.Color
---@param b engine.Color
---@param t number
---@return engine.Color
function engine.Color.Lerp(a, b, t) end

---From a to b by t, which may leave 0..1.
---@param a engine.Color
---@param b engine.Color
---@param t number
---@return engine.Color
function engine.Color.LerpUnclamped(a, b, t) end

---A rotation; copied when passed.
---@class engine.Quaternion
---@field x number
---@field y number
---@field z number
---@field w number
---@field eulerAngles engine.Vector3 The rotation as angles about z, x and y, in degrees.
---@field normalized engine.Quaternion (read-only)
---@field identity engine.Quaternion
---@operator mul(engine.Quaternion): engine.Quaternion
---@operator mul(engine.Vector3): engine.Vector3
---@overload fun(): engine.Quaternion
---@overload fun(x: number, y: number, z: number, w: number): engine.Quaternion
engine.Quaternion = {}

---@param x number
---@param y number
---@param z number
---@param w number
function engine.Quaternion:Set(x, y, z, w) end

---The rotation by angles in degrees, about z, then x, then y.
---@param angles engine.Vector3
---@return engine.Quaternion
---@overload fun(x: number, y: number, z: number): engine.Quaternion
function engine.Quaternion.Euler(angles) end

---The rotation by angle degrees about axis.
---@param angle number
---@param axis engine.Vector3
---@return engine.Quaternion
function engine.Quaternion.AngleAxis(angle, axis) end

---@param rotation engine.Quaternion
---@return engine.Quaternion
function engine.Quaternion.Inverse(rotation) end

---@param a engine.Quaternion
---@param b engine.Quaternion
---@return number
function engine.Quaternion.Dot(a, b) end

---The angle between two rotations, in degrees.
---@param a engine.Quaternion
---@param b engine.Quaternion
---@return number
function engine.Quaternion.Angle(a, b) end

---Spherically from a to b by t, which is clamped to 0..1.
---@param a engine.Quaternion
---@param b engine.Quaternion
---@param t number
---@return engine.Quaternion
function engine.Quaternion.Slerp(a, b, t) end

---The rotation that looks along forward with its up towards upwards.
---@param forward engine.Vector3
---@param upwards? engine.Vector3 Default Vector3(0, 1, 0).
---@return engine.Quaternion
function engine.Quaternion.LookRotation(forward, upwards) end

---From a to b by t (clamped to 0..1), faster than Slerp and close to it for near rotations.
---@param a engine.Quaternion
---@param b engine.Quaternion
---@param t number
---@return engine.Quaternion
function engine.Quaternion.Lerp(a, b, t) end

---The rotation that turns fromDirection into toDirection.
---@param fromDirection engine.Vector3
---@param toDirection engine.Vector3
---@return engine.Quaternion
function engine.Quaternion.FromToRotation(fromDirection, toDirection) end

---From from towards to by at most maxDegreesDelta degrees, never past it.
---@param from engine.Quaternion
---@param to engine.Quaternion
---@param maxDegreesDelta number
---@return engine.Quaternion
function engine.Quaternion.RotateTowards(from, to, maxDegreesDelta) end

---A half-line: where a pick or a physics query starts and which way it goes; copied when passed.
---@class engine.Ray
---@field origin engine.Vector3
---@field direction engine.Vector3
---@overload fun(origin: engine.Vector3, direction: engine.Vector3): engine.Ray
engine.Ray = {}

---The point at distance along the ray.
---@param distance number
---@return engine.Vector3
function engine.Ray:GetPoint(distance) end

---A half-line in the plane; copied when passed.
---@class engine.Ray2D
---@field origin engine.Vector2
---@field direction engine.Vector2
---@overload fun(origin: engine.Vector2, direction: engine.Vector2): engine.Ray2D
engine.Ray2D = {}

---The point at distance along the ray.
---@param distance number
---@return engine.Vector2
function engine.Ray2D:GetPoint(distance) end

---A rectangle from its corner with the smallest coordinates (x, y) and its size; copied when passed. Screen rectangles are in pixels with y up from the bottom edge.
---@class engine.Rect
---@field x number
---@field y number
---@field width number
---@field height number
---@field xMin number (read-only)
---@field yMin number (read-only)
---@field xMax number (read-only) x + width.
---@field yMax number (read-only) y + height.
---@field position engine.Vector2 (x, y).
---@field size engine.Vector2 (width, height).
---@field center engine.Vector2 Assigning it moves the rectangle and keeps its size.
---@field zero engine.Rect
---@overload fun(x?: number, y?: number, width?: number, height?: number): engine.Rect
engine.Rect = {}

---Whether point is inside: the minimum edges count, the maximum ones do not.
---@param point engine.Vector2
---@return boolean
function engine.Rect:Contains(point) end

---@param other engine.Rect
---@return boolean
function engine.Rect:Overlaps(other) end

---The rectangle between two corners.
---@param xmin number
---@param ymin number
---@param xmax number
---@param ymax number
---@return engine.Rect
function engine.Rect.MinMaxRect(xmin, ymin, xmax, ymax) end

---A two-component float vector; copied when passed.
---@class engine.Vector2
---@field x number
---@field y number
---@field magnitude number (read-only) The length.
---@field sqrMagnitude number (read-only) The length squared, cheaper than magnitude.
---@field normalized engine.Vector2 (read-only) A copy of length 1 (zero when the length is too small to divide by).
---@field zero engine.Vector2
---@field one engine.Vector2
---@field up engine.Vector2
---@field down engine.Vector2
---@field left engine.Vector2
---@field right engine.Vector2
---@operator add(engine.Vector2): engine.Vector2
---@operator sub(engine.Vector2): engine.Vector2
---@operator mul(engine.Vector2): engine.Vector2
---@operator mul(number): engine.Vector2
---@operator div(engine.Vector2): engine.Vector2
---@operator div(number): engine.Vector2
---@operator unm: engine.Vector2
---@overload fun(x?: number, y?: number): engine.Vector2
engine.Vector2 = {}

---@param x number
---@param y number
function engine.Vector2:Set(x, y) end

---Makes this vector length 1, in place.
function engine.Vector2:Normalize() end

---@param a engine.Vector2
---@param b engine.Vector2
---@return number
function engine.Vector2.Dot(a, b) end

---@param a engine.Vector2
---@param b engine.Vector2
---@return number
function engine.Vector2.Distance(a, b) end

---From a to b by t, which is clamped to 0..1.
---@param a engine.Vector2
---@param b engine.Vector2
---@param t number
---@return engine.Vector2
function engine.Vector2.Lerp(a, b, t) end

---The component by component product.
---@param a engine.Vector2
---@param b engine.Vector2
---@return engine.Vector2
function engine.Vector2.Scale(a, b) end

---A copy of v of length 1.
---@param v engine.Vector2
---@return engine.Vector2
function engine.Vector2.Normalize(v) end

---From a to b by t, which may leave 0..1.
---@param a engine.Vector2
---@param b engine.Vector2
---@param t number
---@return engine.Vector2
function engine.Vector2.LerpUnclamped(a, b, t) end

---From current towards target by at most maxDistanceDelta, never past it.
---@param current engine.Vector2
---@param target engine.Vector2
---@param maxDistanceDelta number
---@return engine.Vector2
function engine.Vector2.MoveTowards(current, target, maxDistanceDelta) end

---A copy of vector shortened to maxLength when it is longer.
---@param vector engine.Vector2
---@param maxLength number
---@return engine.Vector2
function engine.Vector2.ClampMagnitude(vector, maxLength) end

---@param a engine.Vector2
---@param b engine.Vector2
---@return engine.Vector2
function engine.Vector2.Min(a, b) end

---@param a engine.Vector2
---@param b engine.Vector2
---@return engine.Vector2
function engine.Vector2.Max(a, b) end

---A three-component float vector; copied when passed.
---@class engine.Vector3
---@field x number
---@field y number
---@field z number
---@field magnitude number (read-only) The length.
---@field sqrMagnitude number (read-only) The length squared, cheaper than magnitude.
---@field normalized engine.Vector3 (read-only) A copy of length 1 (zero when the length is too small to divide by).
---@field zero engine.Vector3
---@field one engine.Vector3
---@field up engine.Vector3
---@field down engine.Vector3
---@field left engine.Vector3
---@field right engine.Vector3
---@field forward engine.Vector3
---@field back engine.Vector3
---@operator add(engine.Vector3): engine.Vector3
---@operator sub(engine.Vector3): engine.Vector3
---@operator mul(engine.Vector3): engine.Vector3
---@operator mul(number): engine.Vector3
---@operator div(engine.Vector3): engine.Vector3
---@operator div(number): engine.Vector3
---@operator unm: engine.Vector3
---@overload fun(x?: number, y?: number, z?: number): engine.Vector3
engine.Vector3 = {}

---@param x number
---@param y number
---@param z number
function engine.Vector3:Set(x, y, z) end

---Makes this vector length 1, in place.
function engine.Vector3:Normalize() end

---@param a engine.Vector3
---@param b engine.Vector3
---@return number
function engine.Vector3.Dot(a, b) end

---@param a engine.Vector3
---@param b engine.Vector3
---@return number
function engine.Vector3.Distance(a, b) end

---From a to b by t, which is clamped to 0..1.
---@param a engine.Vector3
---@param b engine.Vector3
---@param t number
---@return engine.Vector3
function engine.Vector3.Lerp(a, b, t) end

---The component by component product.
---@param a engine.Vector3
---@param b engine.Vector3
---@return engine.Vector3
function engine.Vector3.Scale(a, b) end

---A copy of v of length 1.
---@param v engine.Vector3
---@return engine.Vector3
function engine.Vector3.Normalize(v) end

---From a to b by t, which may leave 0..1.
---@param a engine.Vector3
---@param b engine.Vector3
---@param t number
---@return engine.Vector3
function engine.Vector3.LerpUnclamped(a, b, t) end

---From current towards target by at most maxDistanceDelta, never past it.
---@param current engine.Vector3
---@param target engine.Vector3
---@param maxDistanceDelta number
---@return engine.Vector3
function engine.Vector3.MoveTowards(current, target, maxDistanceDelta) end

---A copy of vector shortened to maxLength when it is longer.
---@param vector engine.Vector3
---@param maxLength number
---@return engine.Vector3
function engine.Vector3.ClampMagnitude(vector, maxLength) end

---The part of vector along onNormal (zero when onNormal is zero).
---@param vector engine.Vector3
---@param onNormal engine.Vector3
---@return engine.Vector3
function engine.Vector3.Project(vector, onNormal) end

---inDirection mirrored by the plane whose unit normal is inNormal.
---@param inDirection engine.Vector3
---@param inNormal engine.Vector3
---@return engine.Vector3
function engine.Vector3.Reflect(inDirection, inNormal) end

---@param a engine.Vector3
---@param b engine.Vector3
---@return engine.Vector3
function engine.Vector3.Cross(a, b) end

---The angle between the two directions, in degrees.
---@param from engine.Vector3
---@param to engine.Vector3
---@return number
function engine.Vector3.Angle(from, to) end

---@param a engine.Vector3
---@param b engine.Vector3
---@return engine.Vector3
function engine.Vector3.Min(a, b) end

---@param a engine.Vector3
---@param b engine.Vector3
---@return engine.Vector3
function engine.Vector3.Max(a, b) end

---A four-component float vector; copied when passed.
---@class engine.Vector4
---@field x number
---@field y number
---@field z number
---@field w number
---@field magnitude number (read-only) The length.
---@field sqrMagnitude number (read-only) The length squared, cheaper than magnitude.
---@field normalized engine.Vector4 (read-only) A copy of length 1 (zero when the length is too small to divide by).
---@field zero engine.Vector4
---@field one engine.Vector4
---@operator add(engine.Vector4): engine.Vector4
---@operator sub(engine.Vector4): engine.Vector4
---@operator mul(engine.Vector4): engine.Vector4
---@operator mul(number): engine.Vector4
---@operator div(engine.Vector4): engine.Vector4
---@operator div(number): engine.Vector4
---@operator unm: engine.Vector4
---@overload fun(x?: number, y?: number, z?: number, w?: number): engine.Vector4
engine.Vector4 = {}

---@param x number
---@param y number
---@param z number
---@param w number
function engine.Vector4:Set(x, y, z, w) end

---Makes this vector length 1, in place.
function engine.Vector4:Normalize() end

---@param a engine.Vector4
---@param b engine.Vector4
---@return number
function engine.Vector4.Dot(a, b) end

---@param a engine.Vector4
---@param b engine.Vector4
---@return number
function engine.Vector4.Distance(a, b) end

---From a to b by t, which is clamped to 0..1.
---@param a engine.Vector4
---@param b engine.Vector4
---@param t number
---@return engine.Vector4
function engine.Vector4.Lerp(a, b, t) end

---The component by component product.
---@param a engine.Vector4
---@param b engine.Vector4
---@return engine.Vector4
function engine.Vector4.Scale(a, b) end

---A copy of v of length 1.
---@param v engine.Vector4
---@return engine.Vector4
function engine.Vector4.Normalize(v) end

---How an asset operation ended.
---@enum AsyncOperationStatus
AsyncOperationStatus = {
    None = 0,
    Succeeded = 1,
    Failed = 2,
}

---The kinds of pointer event of the input manager.
---@enum InputEventEnum
InputEventEnum = {
    Click = 0,
    Down = 1,
    Up = 2,
    BegingDrag = 3,
    Drag = 4,
    EndDrag = 5,
    LongPress = 6,
    LongPressCancel = 7,
    Max = 8,
}

---The states of a level object; also reachable as LevelObjState.
---@enum LevelObj.LevelObjState
LevelObj.LevelObjState = {
    Init = 0,
    WaitSelect = 1,
    DaLuan1 = 2,
    DaLuan2 = 3,
    DaLuan3 = 4,
    FlyToPos1 = 5,
    FlyToPos2 = 6,
    Select = 7,
    MoveToPos = 8,
    Guide = 9,
    Idel = 10,
    Walk = 11,
    None = 12,
}

---What a camera clears before it draws: colour and depth, depth only, or nothing.
---@enum engine.CameraClearFlags
engine.CameraClearFlags = {
    SolidColor = 0,
    Depth = 1,
    Nothing = 2,
}

---The direction a filled image is cut along.
---@enum engine.FillMethod
engine.FillMethod = {
    Horizontal = 0,
    Vertical = 1,
}

---How AddForce applies its vector: continuously with or without the mass, or at once.
---@enum engine.ForceMode
engine.ForceMode = {
    Force = 0,
    Acceleration = 1,
    Impulse = 2,
    VelocityChange = 3,
}

---Whether a text breaks its lines at its rectangle's width or runs past it.
---@enum engine.HorizontalWrapMode
engine.HorizontalWrapMode = {
    Wrap = 0,
    Overflow = 1,
}

---How an image shows its sprite: whole, or cut at its fill amount.
---@enum engine.ImageType
engine.ImageType = {
    Simple = 0,
    Filled = 1,
}

---Whether a scene load replaces the scenes or adds to them.
---@enum engine.LoadSceneMode
engine.LoadSceneMode = {
    Single = 0,
    Additive = 1,
}

---How a canvas scales its reference resolution to the screen.
---@enum engine.ScreenMatchMode
engine.ScreenMatchMode = {
    MatchWidthOrHeight = 0,
    Expand = 1,
    Shrink = 2,
}

---Where a text sits in its rectangle.
---@enum engine.TextAnchor
engine.TextAnchor = {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
}

---@alias ACTION fun()
---@alias ACTION_BOOL fun(arg1: boolean)
---@alias ACTION_ENGINEOBJECT fun(arg1: engine.Object)
---@alias ACTION_FLOAT fun(arg1: number)
---@alias ACTION_GAMEOBJECT fun(arg1: engine.GameObject)
---@alias ACTION_INT fun(arg1: integer)
---@alias ACTION_STRING fun(arg1: string)
---@alias ACTION_SYSOBJECT fun(arg1: any)

