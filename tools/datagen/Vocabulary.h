/*
 * Holds constant tables and no functions. Entries that should not be equally common carry a weight
 * beside the text, and entries that need more than a word, such as a place or a former status,
 * pair it with the code or category that must agree with it. The strings are views of literals,
 * which live as long as the program, so a view taken from here meets the lifetime rule of
 * RowInserter without a copy. The tables need no set-up, but reordering or resizing one changes
 * what a given index yields.
 */
#pragma once

// The words the generated records are made of: a branch in Nanjing, its departments and posts, and
// the names, places and histories of its staff.

#include <array>
#include <string_view>

namespace quorrin::tools::vocabulary {

// A weight only has meaning relative to the other weights of the same list; the lists do not add
// up to a common total.
template <class T> struct Weighted {
    T value;
    int weight;
};

// The titles have a fixed size of four so that the whole table can be constexpr; shorter lists are
// padded with {}, which gives an empty text and weight 0.
struct Department {
    std::string_view name;
    int weight;                                       // of its staff in the branch
    std::array<Weighted<std::string_view>, 4> titles; // weight 0 ends the list
};

// The department weights add up to 18, so 营业部 with 5 stands for 5 of every 18 staff. Two
// departments, 营业部 and 综合办公室, fill all four title slots and have no closing entry, so a loop over
// titles must stop at the end of the array as well as at weight 0.
inline constexpr std::array<Department, 7> kDepartments = {{
    {"营业部", 5, {{{"柜员", 8}, {"大堂经理", 2}, {"会计主管", 1}, {"部门经理", 1}}}},
    {"个人金融部", 3, {{{"理财经理", 3}, {"客户经理", 3}, {"部门经理", 1}, {}}}},
    {"公司业务部", 3, {{{"客户经理", 4}, {"信贷员", 2}, {"部门经理", 1}, {}}}},
    {"风险管理部", 2, {{{"风险经理", 2}, {"信贷审查员", 2}, {"部门经理", 1}, {}}}},
    {"会计结算部", 2, {{{"会计", 3}, {"会计主管", 1}, {}, {}}}},
    {"综合办公室", 2, {{{"综合管理员", 3}, {"办公室主任", 1}, {"支行副行长", 1}, {"支行行长", 1}}}},
    {"保卫部", 1, {{{"安全保卫员", 3}, {"部门经理", 1}, {}, {}}}},
}};

// The declared size must follow the list: too many entries do not compile, but too few leave empty
// names at the end without an error. The last surname has two characters, so a surname cannot be
// taken as the first character of a full name.
inline constexpr std::array<std::string_view, 40> kSurnames = {
    "王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙",  "胡", "朱",
    "高", "林", "何", "郭", "马", "罗", "梁", "宋", "郑", "谢", "韩", "唐",  "冯", "于",
    "董", "肖", "程", "曹", "袁", "邓", "许", "傅", "沈", "曾", "彭", "欧阳"};

// Names of one character come first, then those of two. Size() of such a view counts bytes, not
// characters.
inline constexpr std::array<std::string_view, 24> kMaleGivenNames = {
    "伟", "强", "磊", "军", "洋",   "勇",   "杰",   "涛",   "明",   "超",   "刚",   "平",
    "辉", "鹏", "华", "飞", "建国", "志强", "海涛", "文博", "俊杰", "浩然", "宇航", "子豪"};

inline constexpr std::array<std::string_view, 22> kFemaleGivenNames = {
    "芳", "娜",   "敏",   "静",   "丽",   "艳",   "娟",   "霞",   "玲",   "婷",   "雪",
    "琳", "秀英", "桂英", "晓燕", "丽华", "欣怡", "梓涵", "雨桐", "佳琪", "慧敏", "思雨"};

// The two fields belong together: an identity number built for an employee agrees with the native
// place only when both come from the same entry.
struct NativePlace {
    std::string_view name;
    std::string_view regionCode; // the first six digits of an identity card issued there
};

// The first two digits of a code name the province, so the three Jiangsu places all start with 32.
// The codes are kept as text because they are the leading part of a longer number.
inline constexpr std::array<NativePlace, 17> kNativePlaces = {{
    {"江苏南京", "320102"},
    {"江苏苏州", "320505"},
    {"江苏扬州", "321002"},
    {"浙江杭州", "330102"},
    {"安徽合肥", "340102"},
    {"山东济南", "370102"},
    {"河南郑州", "410102"},
    {"湖北武汉", "420102"},
    {"湖南长沙", "430102"},
    {"江西南昌", "360102"},
    {"四川成都", "510104"},
    {"陕西西安", "610102"},
    {"河北石家庄", "130102"},
    {"福建福州", "350102"},
    {"辽宁沈阳", "210102"},
    {"北京", "110101"},
    {"上海", "310101"},
}};

// The weights add up to 17, which makes 本科, with 8, nearly half of the total.
inline constexpr std::array<Weighted<std::string_view>, 5> kEducations = {
    {{"高中", 1}, {"中专", 2}, {"大专", 4}, {"本科", 8}, {"硕士", 2}}};

inline constexpr std::array<std::string_view, 11> kSpecialities = {
    "金融学",   "会计学",           "经济学", "国际经济与贸易", "工商管理",  "财务管理",
    "市场营销", "计算机科学与技术", "法学",   "统计学",         "汉语言文学"};

// These weights add up to 10, so they can be read as tenths: 3, 3 and 4.
inline constexpr std::array<Weighted<std::string_view>, 3> kPoliticalStatuses = {
    {{"中共党员", 3}, {"共青团员", 3}, {"群众", 4}}};

// Keeps a post code with its own district, so that an address and its code can be taken from one
// entry and agree.
struct District {
    std::string_view name;
    std::string_view postCode;
};

inline constexpr std::array<District, 8> kDistricts = {{
    {"玄武区", "210018"},
    {"秦淮区", "210001"},
    {"建邺区", "210019"},
    {"鼓楼区", "210008"},
    {"栖霞区", "210046"},
    {"雨花台区", "210012"},
    {"江宁区", "211100"},
    {"浦口区", "211800"},
}};

// A mainland mobile number has eleven digits, so nine more must follow one of these prefixes.
inline constexpr std::array<std::string_view, 3> kMobilePrefixes = {"13", "15", "18"};

inline constexpr std::array<std::string_view, 10> kRoads = {"中山路",   "中山东路", "汉中路", "北京东路",
                                                            "珠江路",   "龙蟠中路", "虎踞路", "应天大街",
                                                            "江东中路", "文靖路"};

// Where a new employee came from; graduates bring neither a former post nor a former employer.
enum class Origin { Graduate, Hired, Veteran };

// The origin sits beside the text so that code can branch on it without comparing Chinese words;
// several texts may share one origin.
struct FormerStatus {
    std::string_view name;
    Origin origin;
};

// The weights add up to 10. Two entries are Hired, with 3 and 2, so that origin makes up 5 of 10,
// against 4 for Graduate and 1 for Veteran.
inline constexpr std::array<Weighted<FormerStatus>, 4> kFormerStatuses = {{
    {{"应届毕业生", Origin::Graduate}, 4},
    {{"社会招聘", Origin::Hired}, 3},
    {{"合同制员工", Origin::Hired}, 2},
    {{"转业军人", Origin::Veteran}, 1},
}};

inline constexpr std::array<std::string_view, 7> kFormerPosts = {"科员",   "职员",     "会计",  "出纳",
                                                                 "业务员", "销售代表", "班组长"};

inline constexpr std::array<std::string_view, 8> kFormerEmployers = {"南京钢铁集团有限公司",
                                                                     "江苏省电力公司",
                                                                     "南京市财政局",
                                                                     "苏宁易购集团",
                                                                     "中国邮政储蓄银行南京分行",
                                                                     "江苏交通控股有限公司",
                                                                     "南京熊猫电子股份有限公司",
                                                                     "南京市第一中学"};

// One fixed employer and post for veterans, kept out of the two civilian lists above so that an
// even pick from those cannot produce them.
inline constexpr std::string_view kVeteranEmployer = "中国人民解放军某部";
inline constexpr std::string_view kVeteranPost = "排长";

// Each remark is a full sentence with its own full stop, so it can stand alone or follow another
// without a separator.
inline constexpr std::array<std::string_view, 5> kEmployeeRemarks = {
    "持有银行业专业人员职业资格证书。", "持有会计专业技术资格证书。", "获评年度优秀员工。",
    "获评支行服务明星。", "具有基金从业资格。"};

inline constexpr std::array<std::string_view, 4> kShifts = {"上午", "下午", "全天", "夜班"};

// Remarks of an evaluator, by star level (一级 first).
inline constexpr std::array<std::array<std::string_view, 3>, 4> kEvaluationRemarks = {{
    {"出勤不足，需加强纪律。", "客户投诉较多，需改进服务态度。", "业务差错较多，需加强学习。"},
    {"工作基本完成，业务技能仍需提高。", "服务态度尚可，业务熟练度有待提高。", "能完成本职工作。"},
    {"工作认真，客户评价良好。", "业务熟练，任务完成较好。", "团结同事，积极主动。"},
    {"工作出色，客户多次表扬。", "业绩突出，可作为岗位标兵。", "业务精通，带教新员工成效明显。"},
}};

} // namespace quorrin::tools::vocabulary
